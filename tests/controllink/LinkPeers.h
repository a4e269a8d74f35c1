#pragma once
// Loopback peers and event recorders for the controller link tests.
#include <QByteArray>
#include <QStringList>
#include <QTcpSocket>
#include <functional>

#include "controllink/uNetControlClient.h"
#include "controllink/uNetControlServer.h"
#include "support/Patience.h"

namespace kestrune::test {

// A raw TCP peer on 127.0.0.1 that records the lines it receives (split at CR LF, as the server
// sends them) and every byte.
class RawPeer {
 public:
  explicit RawPeer(quint16 port, bool waitConnected = true);
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void send(const QByteArray& bytes);
  void line(const QByteArray& text) { send(text + "\r\n"); }
  bool waitForLines(int count, int ms = kPatienceMs);
  bool waitForClose(int ms = kPatienceMs);
  void close() { socket_.disconnectFromHost(); }
  void abort() { socket_.abort(); }
  QTcpSocket& socket() { return socket_; }
  // Sends a line and returns the replies that arrive until `count` lines came.
  QStringList ask(const QByteArray& text, int count);

  QStringList lines;
  QByteArray bytes;

 private:
  QTcpSocket socket_;
  QByteArray pending_;
};

// Records the server's events as text: "LoggedOn(name@address)", "LoggedOff", "Message(line)".
// HELP, STATUS? and SERVICE_NAME? are answered with `help`, `status` and `serviceName`.
class ServerEvents {
 public:
  explicit ServerEvents(uNetControlServer& server);
  QStringList events;
  QStringList messages() const;
  QString help = QStringLiteral("-\r\n-Commands:\r\n");
  QString status = QStringLiteral("-Service Name       : Radio One\r\n");
  QString serviceName = QStringLiteral("Radio One");
  std::function<void(const QString&)> onMessage;  // runs inside MessageFromController
  bool waitFor(const QString& event, int ms = kPatienceMs) const;
  bool waitForCount(int count, int ms = kPatienceMs) const;
};

// Records a client's events as text: "Connecting", "Connected", "ControlGranted",
// "ControlRefused(holder)", "ControlEnded(name)", "Disconnected", "Server(line)".
class ClientEvents {
 public:
  explicit ClientEvents(uNetControlClient& client);
  QStringList events;
  int count(const QString& event) const { return int(events.count(event)); }
  bool waitFor(const QString& event, int times = 1, int ms = kPatienceMs) const;
};

// The established TCP connections on this machine whose local or remote port is `port`, each with
// its timer kind from /proc/net/tcp and tcp6 (2: keep-alive timer running).
struct TcpEntry {
  quint16 localPort = 0, remotePort = 0;
  int timer = 0;
};
QList<TcpEntry> establishedOnPort(quint16 port);

// The number of connect/close cycles of a flood test: `usual`, or KESTRUNE_FLOOD_CYCLES when set
// (scripts/controllink-leakcheck.sh runs them under the leak checkers).
int floodCycles(int usual);

// Open file descriptors of this process.
int openDescriptors();

}  // namespace kestrune::test
