#pragma once
// One ICMP echo to a computer, sent through an unprivileged ICMP datagram socket.
#include <QString>

namespace kestrune {

// The round-trip time in milliseconds of one echo (32 bytes of "A", time to live 255, waiting
// at most timeoutMs); -255 when no reply came; -1 when the echo cannot be sent (a name that
// does not resolve to an IPv4 address or is longer than 64 characters, a system that does not
// allow the socket) or the reply reports a failure.
qint32 PingComputer(const QString& computerName, int timeoutMs = 2000);

}  // namespace kestrune
