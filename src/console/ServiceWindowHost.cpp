/*
 * Holds one program-wide host pointer behind a getter and a setter.
 */
#include "console/ServiceWindowHost.h"

namespace kestrune {

namespace {
// Not owned: setting another host never deletes the one before.
ServiceWindowHost* g_host = nullptr;
}

ServiceWindowHost* serviceWindowHost() { return g_host; }
void setServiceWindowHost(ServiceWindowHost* host) { g_host = host; }

}  // namespace kestrune
