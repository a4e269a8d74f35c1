#pragma once
// Loopback peers and event recorders for the DAB link tests.
#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"
#include "support/Patience.h"

namespace kestrune::test {

// Runs the event loop for `ms`.
void pump(int ms);

// A DAB link server stand-in on 127.0.0.1 that records every line (split at CR) of its one
// client and every read as it arrived; `respond` (when set) answers each line.
class FakeServer {
 public:
  // `backlog`: the listen queue; with 0 and accepting paused, one connection that is not taken
  // fills it and the next one waits in its TCP handshake (the kernel drops its SYN and the client
  // sends it again about a second later).
  explicit FakeServer(int backlog = 50);
  void pauseAccepting() { server_.pauseAccepting(); }
  void resumeAccepting() { server_.resumeAccepting(); }
  ~FakeServer();
  quint16 port() const { return server_.serverPort(); }
  bool waitForClient(int ms = kPatienceMs);
  bool waitForLines(int count, int ms = kPatienceMs);
  void send(const QByteArray& bytes);  // raw, to the current client
  void reply(const char* line) { send(QByteArray(line) + '\r'); }
  void dropClient();  // closes the connection from the server's side
  bool clientGone() const { return client_ == nullptr || client_->state() != QAbstractSocket::ConnectedState; }
  // Waits until `client` has read everything sent to it so far.
  ::testing::AssertionResult waitUntilReadBy(const DABClient& client);

  QStringList lines;        // every complete line received
  QList<QByteArray> reads;  // every read, as it came
  std::function<void(FakeServer&, const QString&)> respond;
  // A responder that plays a well-behaved server: greeting, version "1", logon and texts "OK".
  static void wellBehaved(FakeServer& server, const QString& line);

 private:
  QTcpServer server_;
  QTcpSocket* client_ = nullptr;
  QByteArray buffer_;
};

// A raw TCP client of a Muxgate that records the replies (split at CR).
class RawClient {
 public:
  // Connects to 127.0.0.1:`port` from `from` (another loopback address stands for another host).
  explicit RawClient(quint16 port, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost));
  // Connected before this returns, without a turn of the event loop (the system's handshake).
  static std::unique_ptr<RawClient> connectedAtOnce(quint16 port);
  ~RawClient();
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void send(const QByteArray& bytes);
  void line(const QByteArray& text) { send(text + '\r'); }
  bool waitForReplies(int count, int ms = kPatienceMs);
  bool waitForClose(int ms = kPatienceMs);
  bool closedByPeer() const { return closed_; }
  void close() { socket_.disconnectFromHost(); }
  QStringList replies;

 private:
  struct Unconnected {};
  explicit RawClient(Unconnected);
  QTcpSocket socket_;
  QByteArray buffer_;
  bool closed_ = false;
};

// `count` raw connections to 127.0.0.1:`port` from a thread of their own, each opened again the
// moment the server drops it; none ever sends a byte. Runs until destroyed.
class ReconnectStorm {
 public:
  ReconnectStorm(quint16 port, int count);
  ~ReconnectStorm();
  ReconnectStorm(const ReconnectStorm&) = delete;
  ReconnectStorm& operator=(const ReconnectStorm&) = delete;
  long reconnections() const { return reconnections_.load(); }

 private:
  void run(quint16 port, int count);
  std::atomic<bool> stop_{false};
  std::atomic<long> reconnections_{0};
  std::thread thread_;
};

// Records every event of a DABClient as text, with the state it was raised in.
class ClientEvents {
 public:
  explicit ClientEvents(DABClient& client);
  QStringList events;  // "Connected", "VersionSuccess(1)", ...
  QList<DABStatus> states;
  bool waitFor(const QString& event, int ms = kPatienceMs);
  void clear() {
    events.clear();
    states.clear();
  }

 private:
  void add(DABClient& client, const QString& event);
};

// Records every event of a Muxgate as text.
class ServerEvents {
 public:
  explicit ServerEvents(Muxgate& server);
  QStringList events;    // "SetDLS(Radio One|hello)", "ClientLogin(Radio One|1|127.0.0.1)", ...
  QStringList arrivals;  // DataArrival texts
  QStringList sourceNames;
  bool waitFor(const QString& event, int ms = kPatienceMs);
  void clear() {
    events.clear();
    arrivals.clear();
  }
};

}  // namespace kestrune::test
