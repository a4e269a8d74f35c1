// Drives the control server with real loopback connections (plain sockets, up to four at a time)
// that open, send built-ins and other lines, stall, half-close, close and reset at random points,
// while the server's handlers act as the service window does (answer the texts, send to the
// controller, close every connection, run a short nested event loop). Besides not crashing, the
// server must end every input with no connection and no controller, and with as many logoffs as
// logons.
//   build-fuzz/fuzz/controllink/controllink_connections_fuzz -max_len=512 -max_total_time=60 \
//     NEW_CORPUS fuzz/controllink/corpus
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "controllink/uNetControlServer.h"

using namespace kestrune;

namespace {

constexpr int kPeers = 4;
const char* const kLines[] = {"HELP",
                              "LIST",
                              "SERVICE_NAME?",
                              "STATUS?",
                              "VERSION?",
                              "NET_CONTROL?",
                              "NET_CONTROL_LOGON Studio",
                              "NET_CONTROL_LOGOFF",
                              "SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"A1\"",
                              "CLOSE",
                              "WAIT",
                              "SEND"};

uNetControlServer* g_server = nullptr;
int g_logons = 0, g_logoffs = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "broken: %s\n", what);
  abort();
}

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  do QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  while (t.elapsed() < ms);
}

// A peer connects without blocking: a server that has not accepted for a while has a full accept
// queue, and a blocking connect() would then wait on the server, which only this thread runs. The
// server runs while the connection is under way; one it has not taken after a while is given up.
int openPeer() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(g_server->boundPort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
  if (errno == EINPROGRESS) {
    QElapsedTimer t;
    t.start();
    pollfd watch{fd, POLLOUT, 0};
    while (::poll(&watch, 1, 0) == 0 && t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    int error = 0;
    socklen_t length = sizeof error;
    if ((watch.revents & POLLOUT) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
      return fd;
  }
  ::close(fd);
  return -1;
}

void endPeer(int& fd, bool reset) {
  if (fd < 0) return;
  if (reset) {
    const linger now{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  ::close(fd);
  fd = -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  g_server = new uNetControlServer;
  QObject::connect(g_server, &uNetControlServer::ControllerLoggedOn, [] {
    ++g_logons;
    g_server->SendToController(QStringLiteral("GET_INFORMATION"));
  });
  QObject::connect(g_server, &uNetControlServer::ControllerLoggedOff, [] { ++g_logoffs; });
  QObject::connect(g_server, &uNetControlServer::HelpRequested,
                   [](QString& text) { text = QStringLiteral("-\r\n-Help\r\n"); });
  QObject::connect(g_server, &uNetControlServer::StatusRequested,
                   [](QString& text) { text = QStringLiteral("-Service Name       : Fuzz\r\n"); });
  QObject::connect(g_server, &uNetControlServer::ServiceNameRequested,
                   [](QString& name) { name = QStringLiteral("Fuzz"); });
  QObject::connect(g_server, &uNetControlServer::MessageFromController, [](const QString& line) {
    // Lines the controller sends make the window do what it may do inside a line's handling.
    if (line == QLatin1String("CLOSE")) {
      g_server->CloseConnections();
    } else if (line == QLatin1String("WAIT")) {
      QEventLoop loop;
      QTimer::singleShot(2, &loop, &QEventLoop::quit);
      loop.exec();
    } else if (line == QLatin1String("SEND")) {
      g_server->SendToController(QStringLiteral("GET_INFORMATION"));
    }
  });
  check(g_server->Listen(0), "listening on a free port");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::array<int, kPeers> peers;
  peers.fill(-1);
  g_logons = g_logoffs = 0;
  size_t pos = 0;
  while (pos < size) {
    const uint8_t op = data[pos++];
    int& fd = peers[op & 3];
    switch (op >> 4) {
      case 0:
      case 1:
        if (fd < 0) fd = openPeer();
        break;
      case 2:
      case 3:
      case 4: {  // a whole line, or only its start, or several in one write
        if (fd < 0 || pos >= size) break;
        const uint8_t pick = data[pos++];
        QByteArray bytes = kLines[pick % std::size(kLines)];
        if (pick & 0x80)
          bytes.truncate(pick % (bytes.size() + 1));
        else
          bytes += (pick & 0x40) ? "\n" : "\r\n";
        if (op >> 4 == 4) bytes += bytes;
        (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        break;
      }
      case 5: {  // raw bytes
        if (fd < 0 || pos >= size) break;
        const size_t wanted = data[pos++] % 64;  // the rest is counted after this byte
        const size_t length = std::min(wanted, size - pos);
        (void)::send(fd, data + pos, length, MSG_NOSIGNAL);
        pos += length;
        break;
      }
      case 6:
      case 7:
        endPeer(fd, false);
        break;
      case 8:
      case 9:
        endPeer(fd, true);
        break;
      case 10:
        if (fd >= 0) ::shutdown(fd, SHUT_WR);
        break;
      case 11: {  // read what the server sent
        char sink[4096];
        while (fd >= 0 && ::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        break;
      }
      default:  // let the server run
        pump(op & 1 ? 2 : 0);
        break;
    }
  }
  for (int& fd : peers) endPeer(fd, false);
  QElapsedTimer t;
  t.start();
  while (g_server->connectionCount() > 0 && t.elapsed() < 5000) pump(1);
  check(g_server->connectionCount() == 0, "every connection ended");
  check(!g_server->hasController(), "no controller left");
  check(g_logons == g_logoffs, "a logoff for every logon");
  return 0;
}
