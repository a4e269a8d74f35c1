#pragma once
// Constants of the sockets layer that the programs compare results with.
#include <QtGlobal>

namespace kestrune::SocketConstants {

// A host look-up that found nothing (INADDR_NONE).
constexpr quint32 InvalidHostValue = 0xFFFFFFFFu;
// A socket call that failed, and a socket that is not open.
constexpr int SocketError = -1;
constexpr int InvalidSocket = -1;
// The longest host name a look-up takes.
constexpr int MaxHostNameLength = 64;

}  // namespace kestrune::SocketConstants
