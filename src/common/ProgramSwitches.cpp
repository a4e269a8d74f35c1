/*
 * Keeps one flag for the whole process, false until the setter changes it.
 */
#include "common/ProgramSwitches.h"

namespace kestrune {

namespace {
bool g_preserveTempFiles = false;
}

bool PreserveTempFiles() { return g_preserveTempFiles; }
void setPreserveTempFiles(bool preserve) { g_preserveTempFiles = preserve; }

}  // namespace kestrune
