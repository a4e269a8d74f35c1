/*
 * Plays the far ends of the DAB text link on loopback and records what passes, so that tests can
 * compare whole lists. The Qt peers gather bytes in a buffer, cut it at each CR and append the
 * lines to public lists, which the wait functions check. The event recorders turn signals of the
 * two controls into texts in the same way. The reconnect storm stands apart: it runs plain system
 * sockets on its own thread and shares just two atomics with the test.
 */
#include "LinkTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <vector>

#include "platform/EventWait.h"
#include "support/TestSupport.h"

namespace kestrune::test {

void pump(int ms) { pumpEvents(ms); }

FakeServer::FakeServer(int backlog) {
  server_.setListenBacklogSize(backlog);
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, [this] {
    QTcpSocket* s = server_.nextPendingConnection();
    // The newest connection replaces the one before. The old socket may still have signals to
    // deliver, so it is deleted later, and the buffer is emptied so that its half line is not
    // joined to the new client's first.
    if (client_) client_->deleteLater();
    client_ = s;
    buffer_.clear();
    QObject::connect(s, &QIODevice::readyRead, [this, s] {
      // A replaced socket lives until its deferred deletion runs; what it still reads must not mix
      // with the current client's lines.
      if (s != client_) return;
      const QByteArray data = s->readAll();
      reads << data;
      buffer_ += data;
      qsizetype end;
      // One read may hold several lines or part of one: "SET_DLS Hal" gives none, then "f\rCLEAR"
      // gives "SET_DLS Half" and leaves "CLEAR" in the buffer.
      while ((end = buffer_.indexOf('\r')) >= 0) {
        const QString line = QString::fromLatin1(buffer_.left(end));
        buffer_.remove(0, end + 1);
        lines << line;
        if (respond) respond(*this, line);
      }
    });
  });
}

FakeServer::~FakeServer() {
  if (client_) client_->abort();
}

bool FakeServer::waitForClient(int ms) {
  // A client that came and has already gone does not count.
  return waitFor([this] { return client_ && client_->state() == QAbstractSocket::ConnectedState; }, ms);
}

bool FakeServer::waitForLines(int count, int ms) {
  return waitFor([this, count] { return lines.size() >= count; }, ms);
}

void FakeServer::send(const QByteArray& bytes) {
  if (client_) {
    client_->write(bytes);
    client_->flush();
  }
}

::testing::AssertionResult FakeServer::waitUntilReadBy(const DABClient& client) {
  return eventually("the client to read what the server sent", [&] {
    // The two ends of one connection are matched by port: the local port of the client's socket is
    // the peer port seen here. Without a match the wait goes on.
    for (const QTcpSocket* end : client.findChildren<QTcpSocket*>())
      if (client_ && end->state() == QAbstractSocket::ConnectedState && end->localPort() == client_->peerPort())
        return readByPeer(*client_, *end);
    return false;
  });
}

void FakeServer::dropClient() {
  if (client_) client_->disconnectFromHost();
}

// Keeps no state: any password is accepted and a text needs no logon before it. A SERVICE line
// gets no answer, and CLOSE_DLS gets its OK but the link stays open.
void FakeServer::wellBehaved(FakeServer& server, const QString& line) {
  if (line == QLatin1String("RS_DLS_CLIENT"))
    server.reply("RS_DLS_SERVER");
  else if (line.startsWith(QLatin1String("RS_DLS_VERSION ")))
    server.reply(line == QLatin1String("RS_DLS_VERSION 1") ? "OK" : "FAIL");
  else if (line.startsWith(QLatin1String("PASSWORD ")) || line.startsWith(QLatin1String("SET_DLS")) ||
           line == QLatin1String("CLEAR_DLS") || line == QLatin1String("CLOSE_DLS"))
    server.reply("OK");
}

// The delegated constructor connects the handlers first, so a refused connection sets closed_ and
// ends the wait early. Callers check connected() for the outcome.
RawClient::RawClient(quint16 port, const QHostAddress& from) : RawClient(Unconnected{}) {
  socket_.bind(from);
  socket_.connectToHost(QHostAddress::LocalHost, port);
  waitFor([this] { return connected() || closed_; });
}

std::unique_ptr<RawClient> RawClient::connectedAtOnce(quint16 port) {
  // A blocking connect returns once the kernel has finished the handshake, which needs only a
  // place in the listen queue, not an accept by the server.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::unique_ptr<RawClient> c(new RawClient(Unconnected{}));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !c->socket_.setSocketDescriptor(fd)) {
    ::close(fd);
    // No signal tells of this failure, so the flag is set by hand and waitForClose() returns at
    // once.
    c->closed_ = true;
  }
  return c;
}

RawClient::RawClient(Unconnected) {
  QObject::connect(&socket_, &QIODevice::readyRead, [this] {
    buffer_ += socket_.readAll();
    qsizetype end;
    while ((end = buffer_.indexOf('\r')) >= 0) {
      replies << QString::fromLatin1(buffer_.left(end));
      buffer_.remove(0, end + 1);
    }
  });
  QObject::connect(&socket_, &QAbstractSocket::disconnected, [this] { closed_ = true; });
  // A connection that is refused raises an error but no disconnected signal, so both set the flag.
  QObject::connect(&socket_, &QAbstractSocket::errorOccurred, [this] { closed_ = true; });
}

RawClient::~RawClient() { socket_.abort(); }

void RawClient::send(const QByteArray& bytes) {
  socket_.write(bytes);
  socket_.flush();
}

bool RawClient::waitForReplies(int count, int ms) {
  return waitFor([this, count] { return replies.size() >= count; }, ms);
}

bool RawClient::waitForClose(int ms) {
  return waitFor([this] { return closed_; }, ms);
}

ClientEvents::ClientEvents(DABClient& c) {
  QObject::connect(&c, &DABClient::Connected, [this, &c] { add(c, QStringLiteral("Connected")); });
  QObject::connect(&c, &DABClient::ConnectFailure, [this, &c] { add(c, QStringLiteral("ConnectFailure")); });
  QObject::connect(&c, &DABClient::Closed, [this, &c] { add(c, QStringLiteral("Closed")); });
  QObject::connect(&c, &DABClient::SetDLSSuccess, [this, &c] { add(c, QStringLiteral("SetDLSSuccess")); });
  QObject::connect(&c, &DABClient::SetDLSFailure, [this, &c] { add(c, QStringLiteral("SetDLSFailure")); });
  QObject::connect(&c, &DABClient::ClearDLSSuccess, [this, &c] { add(c, QStringLiteral("ClearDLSSuccess")); });
  QObject::connect(&c, &DABClient::ClearDLSFailure, [this, &c] { add(c, QStringLiteral("ClearDLSFailure")); });
  QObject::connect(&c, &DABClient::LoginSuccess, [this, &c] { add(c, QStringLiteral("LoginSuccess")); });
  QObject::connect(&c, &DABClient::LoginFailure, [this, &c] { add(c, QStringLiteral("LoginFailure")); });
  QObject::connect(&c, &DABClient::VersionSuccess,
                   [this, &c](QString v) { add(c, QStringLiteral("VersionSuccess(%1)").arg(v)); });
  QObject::connect(&c, &DABClient::VersionFailure,
                   [this, &c](QString v) { add(c, QStringLiteral("VersionFailure(%1)").arg(v)); });
}

void ClientEvents::add(DABClient& client, const QString& event) {
  events << event;
  // Read inside the signal, so states[i] is the state at the moment of events[i], before the
  // client moves on.
  states << client.State();
}

// Looks at everything since the last clear(), so an earlier event of the same text satisfies it at
// once.
bool ClientEvents::waitFor(const QString& event, int ms) {
  return test::waitFor([this, event] { return events.contains(event); }, ms);
}

ServerEvents::ServerEvents(Muxgate& s) {
  QObject::connect(&s, &Muxgate::DataArrival, [this](QString data) { arrivals << data; });
  QObject::connect(&s, &Muxgate::ClientLogin, [this](QString service, bool ok, QString ip, QString name) {
    events << QStringLiteral("ClientLogin(%1|%2|%3)").arg(service).arg(ok ? 1 : 0).arg(ip);
    // Kept out of the event text, which tests compare whole.
    sourceNames << name;
  });
  QObject::connect(&s, &Muxgate::ClientTerminate,
                   [this](QString service) { events << QStringLiteral("ClientTerminate(%1)").arg(service); });
  QObject::connect(&s, &Muxgate::SetDLS, [this](QString service, QString text) {
    events << QStringLiteral("SetDLS(%1|%2)").arg(service, text);
  });
  QObject::connect(&s, &Muxgate::ClearDLS, [this](QString service, QString text) {
    events << QStringLiteral("ClearDLS(%1|%2)").arg(service, text);
  });
}

bool ServerEvents::waitFor(const QString& event, int ms) {
  return test::waitFor([this, event] { return events.contains(event); }, ms);
}

// thread_ is the last member declared, so both atomics exist before run() starts to use them.
ReconnectStorm::ReconnectStorm(quint16 port, int count) : thread_([this, port, count] { run(port, count); }) {}

ReconnectStorm::~ReconnectStorm() {
  stop_ = true;
  thread_.join();
}

void ReconnectStorm::run(quint16 port, int count) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  struct Peer {
    int fd = -1;
    bool connecting = false;
  };
  // A non-blocking connect succeeds at once, stays in progress, or fails; after a failure fd is -1
  // and the main loop tries again on its next round.
  auto open = [&](Peer& p) {
    p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int rc = ::connect(p.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    p.connecting = rc != 0 && errno == EINPROGRESS;
    if (rc != 0 && !p.connecting) {
      ::close(p.fd);
      p.fd = -1;
    }
  };
  std::vector<Peer> peers(static_cast<size_t>(count));
  for (Peer& p : peers) open(p);
  std::vector<pollfd> fds(peers.size());
  char scratch[256];
  while (!stop_) {
    for (size_t i = 0; i < peers.size(); ++i) {
      if (peers[i].fd < 0) open(peers[i]);
      // POLLOUT reports the end of a handshake, POLLIN data or a close. poll() skips an entry
      // whose fd is -1.
      fds[i] = pollfd{peers[i].fd, short(peers[i].connecting ? POLLOUT : POLLIN), 0};
    }
    // The 20 ms limit bounds how long a stop goes unnoticed when nothing happens.
    if (::poll(fds.data(), nfds_t(fds.size()), 20) <= 0) continue;
    for (size_t i = 0; i < peers.size(); ++i) {
      Peer& p = peers[i];
      if (p.fd < 0 || fds[i].revents == 0) continue;
      bool ended = (fds[i].revents & (POLLERR | POLLHUP)) != 0;
      if (!ended && p.connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        // Writable only means that the handshake is over; SO_ERROR tells whether it succeeded,
        // with 0 for connected.
        ended = error != 0;
        p.connecting = false;
      } else if (!ended) {
        const ssize_t got = ::recv(p.fd, scratch, sizeof scratch, 0);
        // Zero bytes mean that the server closed; EAGAIN only means that there is nothing to read
        // yet.
        ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
      }
      if (!ended) continue;
      ::close(p.fd);
      p.fd = -1;
      // Counts connections that ended, a failed handshake included, whether or not the next open
      // succeeds.
      ++reconnections_;
      open(p);
    }
  }
  for (Peer& p : peers)
    if (p.fd >= 0) ::close(p.fd);
}

}  // namespace kestrune::test
