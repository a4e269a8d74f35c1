/*
 * Sends one ICMP echo request and waits for its reply. PingComputer resolves the name, sends the
 * packet, then polls and receives until a matching reply, an error or the deadline ends the loop.
 * The Socket wrapper closes the descriptor on every return after it is opened. The call blocks its
 * thread, and the time spent resolving the name does not count towards timeoutMs.
 */
#include "common/Ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cstring>

namespace kestrune {

namespace {

struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

bool resolveIPv4(const QString& name, in_addr* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &result) != 0 || !result) return false;
  *address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return address->s_addr != 0;
}

}  // namespace

qint32 PingComputer(const QString& computerName, int timeoutMs) {
  const QString name = computerName.trimmed();
  if (name.isEmpty() || name.size() > 64) return -1;
  in_addr address{};
  if (!resolveIPv4(name, &address)) return -1;

  // Allowed to ordinary users when their group is in net.ipv4.ping_group_range.
  Socket s;
  s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (s.fd < 0) return -1;
  const int ttl = 255;
  setsockopt(s.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
  const int recvErrors = 1;  // ICMP errors (unreachable, time exceeded) come back as socket errors
  setsockopt(s.fd, IPPROTO_IP, IP_RECVERR, &recvErrors, sizeof recvErrors);

  unsigned char packet[sizeof(icmphdr) + 32];
  std::memset(packet, 'A', sizeof packet);
  icmphdr header{};
  header.type = ICMP_ECHO;
  header.code = 0;
  header.un.echo.sequence = htons(1);  // the kernel sets the identifier and the checksum
  std::memcpy(packet, &header, sizeof header);

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = address;
  QElapsedTimer clock;
  clock.start();
  if (::sendto(s.fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) return -1;

  for (;;) {
    // Worked out anew on each turn, so interrupted polls and unrelated packets cannot stretch the
    // wait: with a limit of 2000 and 1500 ms gone, poll gets 500.
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) return -255;
    pollfd p{s.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready == 0) return -255;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (p.revents & POLLERR) return -1;  // the network answered with an ICMP error
    unsigned char reply[1500];
    const ssize_t n = ::recv(s.fd, reply, sizeof reply, 0);
    if (n < 0) return -1;
    // Too short for an ICMP header, so it is skipped and the wait goes on.
    if (size_t(n) < sizeof(icmphdr)) continue;
    icmphdr got;
    std::memcpy(&got, reply, sizeof got);
    // The kernel passes this socket only replies with its own identifier, so type and sequence are
    // enough to match.
    if (got.type == ICMP_ECHOREPLY && ntohs(got.un.echo.sequence) == 1) return qint32(clock.elapsed());
  }
}

}  // namespace kestrune
