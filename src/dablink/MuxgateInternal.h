#pragma once
// Internal to the library (not exported): drives the server control's line handling without a
// network, for the fuzz target, and checks its bookkeeping.
#include <QByteArray>

namespace kestrune {
class Muxgate;
namespace dab::internal {

void feedArrival(Muxgate& server, int connection, const QByteArray& data);
void runChecks(Muxgate& server);
void endConnection(Muxgate& server, int connection);
void checkConsistency(const Muxgate& server);  // aborts on a broken service/connection link

}  // namespace dab::internal
}  // namespace kestrune
