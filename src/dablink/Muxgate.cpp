#include "dablink/Muxgate.h"

#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaMethod>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <vector>

#include "common/DebugLog.h"
#include "common/LineChannel.h"
#include "dablink/DabWire.h"
#include "dablink/MuxgateInternal.h"
#include "platform/Clock.h"
#include "platform/SocketSend.h"

namespace kestrune {

namespace {

struct ServiceSlot {
  QString name;  // empty: a free slot
  QString password;
  int connection = -1;  // index of the connection logged on, -1 for none
  QString currentText;
  QString defaultText;
};

struct Connection {
  QTcpSocket* socket = nullptr;     // null: the index is free
  int slot = -1;                    // slot (0-based) of the service it is logged on to
  QTimer* check = nullptr;          // falls back to the default text when texts stop coming
  QTimer* logonDeadline = nullptr;  // closes a connection that does not log on in time
  LineChannel* channel = nullptr;   // the socket's child: what the connection sends, and its bounds
  QString serviceName;              // from the last SERVICE line, kept until the next PASSWORD line
  QString remoteIP;
  QString remoteName;
  quint64 generation = 0;  // tells apart the successive clients of one index
  // Its last step towards a logon (coming in counts as the first): when, and in which order among
  // all connections. Each step counts once, so repeating a line holds no place.
  qint64 steppedAtMs = 0;
  quint64 steppedOrder = 0;
  int steps = 0;
  bool busy = false;  // its data is being handled
};

// The server's answers, each a line of the wire's own words: ASCII, so the same bytes in every
// code page, made once rather than for every line a client sends.
const QByteArray kOk = QByteArrayLiteral("OK\r");
const QByteArray kFail = QByteArrayLiteral("FAIL\r");
const QByteArray kServerGreeting = QByteArrayLiteral("RS_DLS_SERVER\r");
static_assert(dab::wire::kLineEnd == '\r', "the answers end as every line of the wire");

// What a newcomer that waits for its place may have sent before the system holds the rest.
constexpr qint64 kWaitingReadBytes = 1024;

// Takes in each newcomer with its reading held to that from the moment it is accepted, so that
// until it has a place what it sends stays with the system.
class ListenSocket : public QTcpServer {
 public:
  using QTcpServer::QTcpServer;

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QTcpSocket(this);
    socket->setReadBufferSize(kWaitingReadBytes);
    socket->setSocketDescriptor(descriptor);
    addPendingConnection(socket);
  }
};

QString plainAddress(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4).toString() : address.toString();
}

}  // namespace

class MuxgatePrivate {
 public:
  explicit MuxgatePrivate(Muxgate* owner) : q(owner), table(1) {
    connections.reserve(Muxgate::kMaxConnections);  // never moves: handlers may accept clients
    dab::wire::initialiseLibrary();
    giveWayDue.setSingleShot(true);
    QObject::connect(&giveWayDue, &QTimer::timeout, q, [this] { accept(); });
  }

  Connection& conn(int n) { return connections[size_t(n - 1)]; }
  int createConnection();
  void scheduleAccept();
  void accept();
  QHash<QString, int> placesWithoutLogon() const;
  size_t nextNewcomer() const;
  int placeForNewcomer(const QString& from, qint64& dueInMs);
  void stepTowardsLogon(int n, int step);
  void attach(int n, QTcpSocket* socket);
  void closeConnection(int n);  // local close, no events
  void onArrival(int n, QTcpSocket* from, const QByteArray& data);
  void onLine(int n, QTcpSocket* from, const QByteArray& bytes);
  void onChannelEnd(int n, QTcpSocket* from, LineChannel::End why);
  void checkConsistency() const;
  void onPeerEnded(int n, QTcpSocket* from);
  void onCheck(int n);
  void onLogonDeadline(int n);
  void handleLine(int n, const QString& line);
  void logon(int n, const QString& password);
  void answer(int n, const QByteArray& line);
  void releaseQuietly(int n);
  void armLogonDeadline(int n);
  // A trace line about connection n: bounded while it has not logged on (anyone may open one).
  void traceFor(int n, const QString& message, const QString& lines = {}) {
    if (conn(n).slot >= 0)
      dab::wire::trace(message, lines);
    else
      dab::wire::traceStranger(message, lines);
  }
  void setTrusted(int n, bool trusted) {
    if (conn(n).channel) conn(n).channel->setTrusted(trusted);
  }
  qint64 nowMs() const { return clock(); }
  qint64 unitsNow() const { return nowMs() / unitMs; }
  int findSlot(const QString& name) const;

  Muxgate* q;
  quint16 listenPort = dab::kDefaultPort;
  qint32 msgTimeOut = 15;
  int unitMs = 1000;
  int logonLimit = Muxgate::kDefaultLogonTimeLimit;
  Muxgate::MonotonicClock clock = &Clock::monotonicMs;
  std::vector<ServiceSlot> table;
  std::vector<Connection> connections;  // index n at position n - 1
  QTcpServer* server = nullptr;
  QString listenError;
  const QStringList knownVersions{QStringLiteral("1")};
  qint64 lastTextUnits = 0;  // when the last SET_DLS line of any connection was accepted
  quint64 steps = 0;
  bool acceptQueued = false;
  // Newcomers taken from the listen queue that wait for a place, in the order they came (at most
  // kWaitingNewcomers; more wait in the system's queue), each with its remote address. They are
  // read no further than kWaitingReadBytes until they have a place.
  struct Newcomer {
    QPointer<QTcpSocket> socket;
    QString from;
  };
  std::vector<Newcomer> waiting;
  QTimer giveWayDue;  // when a connection will have to give way to the newcomer whose turn it is
};

static_assert(Muxgate::kMaxLineBytes == dab::wire::kMaxLineBytes, "both ends of the link hold the same line limit");

int MuxgatePrivate::findSlot(const QString& name) const {
  if (name.isEmpty()) return -1;  // a free slot never matches
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].name == name) return int(i);
  return -1;
}

int MuxgatePrivate::createConnection() {
  connections.emplace_back();
  const int n = int(connections.size());
  Connection& c = conn(n);
  c.check = new QTimer(q);
  c.check->setInterval(std::max(1, unitMs / 2));
  QObject::connect(c.check, &QTimer::timeout, q, [this, n] { onCheck(n); });
  c.logonDeadline = new QTimer(q);
  c.logonDeadline->setSingleShot(true);
  QObject::connect(c.logonDeadline, &QTimer::timeout, q, [this, n] { onLogonDeadline(n); });
  return n;
}

void MuxgatePrivate::scheduleAccept() {
  if (acceptQueued) return;
  acceptQueued = true;
  QMetaObject::invokeMethod(
      q,
      [this] {
        acceptQueued = false;
        accept();
      },
      Qt::QueuedConnection);
}

void MuxgatePrivate::accept() {
  giveWayDue.stop();
  while (server && server->isListening()) {
    while (waiting.size() < size_t(Muxgate::kWaitingNewcomers) && server->hasPendingConnections()) {
      QTcpSocket* const socket = server->nextPendingConnection();
      socket->setParent(q);
      waiting.push_back({socket, plainAddress(socket->peerAddress())});
    }
    std::erase_if(waiting, [](const Newcomer& w) {  // those that left while they waited
      if (w.socket && w.socket->state() == QAbstractSocket::ConnectedState) return false;
      if (w.socket) dab::wire::closeQuietly(w.socket);
      return true;
    });
    if (waiting.empty()) break;
    const size_t next = nextNewcomer();
    qint64 dueInMs = -1;
    const int chosen = placeForNewcomer(waiting[next].from, dueInMs);
    if (chosen == 0 && dueInMs >= 0) {
      giveWayDue.start(int(std::clamp<qint64>(dueInMs, 1, INT_MAX)));
      return;
    }
    QTcpSocket* const socket = waiting[next].socket;
    waiting.erase(waiting.begin() + qsizetype(next));
    if (chosen == 0) {
      // All connections are in use by clients that logged on: the request is refused.
      dab::wire::traceStranger(
          QStringLiteral("Muxgate: connection refused, all %1 in use").arg(Muxgate::kMaxConnections));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    attach(chosen, socket);
    // What it sent while it waited (its signals came before the channel listened) is read first;
    // from now on it is read as every connection is.
    if (socket->bytesAvailable() > 0) conn(chosen).channel->scheduleDrain();
  }
}

QHash<QString, int> MuxgatePrivate::placesWithoutLogon() const {
  QHash<QString, int> held;
  for (const Connection& c : connections)
    if (c.socket && c.slot < 0) ++held[c.remoteIP];
  return held;
}

// The newcomer whose turn it is: the first, in the order they came, of those from an address that
// holds fewest places without a logon. A crowd that waits from one address does not hold up a
// newcomer from another, which takes its place at once (below).
size_t MuxgatePrivate::nextNewcomer() const {
  const QHash<QString, int> held = placesWithoutLogon();
  size_t next = 0;
  int fewest = INT_MAX;
  for (size_t i = 0; i < waiting.size() && fewest > 0; ++i) {
    const int places = held.value(waiting[i].from);
    if (places < fewest) {
      fewest = places;
      next = i;
    }
  }
  return next;
}

// The place a newcomer from address `from` gets: a free index, a new one, or, when all 50 are in
// use, that of a connection not logged on (it is then closed). It is taken at the address that
// holds most places without a logon, the newcomer counted for its own (at any of them with a tie),
// from the one there that has gone longest without a step towards a logon. When the newcomer's own
// address is not among them, that one gives way at once, so a crowd from one address keeps no
// client at another out, whatever its steps and however slow the client's link. When it is (a
// crowd of its own, or places spread evenly), that one gives way once it has gone a whole second
// without a step: a greeting or half a line is no step, so connections that never log on cannot
// keep a client out that does, and a client that answers within a second keeps its place however
// many newcomers come. 0 when no place is free now: `dueInMs` then says when one will be, and stays
// -1 when every connection has logged on.
int MuxgatePrivate::placeForNewcomer(const QString& from, qint64& dueInMs) {
  for (size_t i = 0; i < connections.size(); ++i)
    if (!connections[i].socket) return int(i) + 1;
  if (int(connections.size()) < Muxgate::kMaxConnections) return createConnection();
  QHash<QString, int> held = placesWithoutLogon();
  ++held[from];
  const int most = *std::max_element(held.cbegin(), held.cend());
  const bool ownCrowd = held.value(from) == most;
  int quietest = 0;
  for (size_t i = 0; i < connections.size(); ++i) {
    const Connection& c = connections[i];
    if (c.slot >= 0 || held.value(c.remoteIP) != most) continue;  // logged on: keeps its place always
    if (c.busy) {
      dueInMs = unitMs / 2;  // in a handler of ours: asked again later
      continue;
    }
    if (quietest == 0 || c.steppedOrder < conn(quietest).steppedOrder) quietest = int(i) + 1;
  }
  if (quietest == 0) return 0;
  if (ownCrowd) {
    const qint64 due = conn(quietest).steppedAtMs + qint64(Muxgate::kGiveWayAfterQuietSeconds) * unitMs;
    if (due > nowMs()) {
      dueInMs = due - nowMs();
      return 0;
    }
  }
  dab::wire::traceStranger(
      ownCrowd ? QStringLiteral("Muxgate: all %1 connections in use, connection %2 from %3 gives way (not logged on, "
                                "no step towards a logon for a while)")
                     .arg(Muxgate::kMaxConnections)
                     .arg(quietest)
                     .arg(conn(quietest).remoteIP)
               : QStringLiteral("Muxgate: all %1 connections in use, connection %2 from %3 gives way to a newcomer "
                                "from %4 (not logged on, its address holds most places without a logon)")
                     .arg(Muxgate::kMaxConnections)
                     .arg(quietest)
                     .arg(conn(quietest).remoteIP, from));
  closeConnection(quietest);
  return quietest;
}

void MuxgatePrivate::stepTowardsLogon(int n, int step) {
  Connection& c = conn(n);
  if (c.steps >= step) return;
  c.steps = step;
  c.steppedAtMs = nowMs();
  c.steppedOrder = ++steps;
}

void MuxgatePrivate::attach(int n, QTcpSocket* socket) {
  Connection& c = conn(n);
  socket->setParent(q);
  c.socket = socket;
  c.slot = -1;
  c.serviceName.clear();
  c.steps = 0;  // coming in is its first step
  c.steppedAtMs = nowMs();
  c.steppedOrder = ++steps;
  c.remoteIP = plainAddress(socket->peerAddress());
  c.remoteName = c.remoteIP;
  const quint64 generation = ++c.generation;
  // The host name comes from a reverse look-up that is normally done long before the logon.
  if (!c.remoteIP.isEmpty())
    QHostInfo::lookupHost(c.remoteIP, q, [this, n, generation](const QHostInfo& info) {
      if (n <= int(connections.size()) && conn(n).generation == generation && conn(n).socket &&
          info.error() == QHostInfo::NoError && !info.hostName().isEmpty())
        conn(n).remoteName = info.hostName();
    });
  // Read a bounded piece at a time and a few lines per pass of the event loop, so a connection
  // that sends without pause (and never reads its answers) costs bounded memory and holds up
  // neither the other connections nor the host. A handler of the host that runs a nested event
  // loop: the lines that arrive meanwhile wait until it returns, and are then taken in order.
  LineChannel::limitReadBuffer(socket);
  auto* channel = new LineChannel(socket, LineEnd::Cr, Muxgate::kMaxLineBytes, socket);
  c.channel = channel;
  channel->setArrivalHandler([this, n, socket](const QByteArray& data) { onArrival(n, socket, data); });
  channel->setLineHandler([this, n, socket](const QByteArray& bytes) { onLine(n, socket, bytes); });
  channel->setEndHandler([this, n, socket](LineChannel::End why) { onChannelEnd(n, socket, why); });
  // On the wire now, not when the event loop next runs: the host's handlers of the line (a
  // display that paints its new text) must not hold the client's answer back. The processor is
  // given up for a client that has logged on, never for a stranger's answers: one that sends
  // without pause would otherwise have it given up for it on every line.
  channel->setWriter([socket, channel](const QByteArray& bytes) { sendNow(socket, bytes, channel->trusted()); });
  QObject::connect(socket, &QAbstractSocket::disconnected, q, [this, n, socket] { onPeerEnded(n, socket); });
  QObject::connect(socket, &QAbstractSocket::errorOccurred, q, [this, n, socket] { onPeerEnded(n, socket); });
  armLogonDeadline(n);
  dab::wire::traceStranger(QStringLiteral("Muxgate: connection %1 from %2").arg(n).arg(c.remoteIP));
}

void MuxgatePrivate::armLogonDeadline(int n) {
  Connection& c = conn(n);
  c.logonDeadline->start(int(std::min<qint64>(qint64(logonLimit) * unitMs, INT_MAX)));
}

void MuxgatePrivate::closeConnection(int n) {
  Connection& c = conn(n);
  c.check->stop();
  c.logonDeadline->stop();
  QTcpSocket* socket = c.socket;
  c.socket = nullptr;
  if (c.channel) c.channel->detach();
  c.channel = nullptr;  // goes with its socket
  c.serviceName.clear();
  c.busy = false;
  dab::wire::closeQuietly(socket);
  if (!waiting.empty()) scheduleAccept();  // the place is free for the newcomer whose turn it is
}

void MuxgatePrivate::releaseQuietly(int n) {
  Connection& c = conn(n);
  c.check->stop();
  if (c.slot >= 0 && size_t(c.slot) < table.size()) table[size_t(c.slot)].connection = -1;
  c.slot = -1;
  setTrusted(n, false);
}

void MuxgatePrivate::answer(int n, const QByteArray& line) {
  QTcpSocket* socket = conn(n).socket;
  if (!socket || socket->state() != QAbstractSocket::ConnectedState || !conn(n).channel) return;
  conn(n).channel->send(line);
}

void MuxgatePrivate::onArrival(int n, QTcpSocket* from, const QByteArray& data) {
  if (conn(n).socket != from) return;
  // Decoded only for a host that listens: the display server does not, and every text it is sent
  // would be decoded twice before its answer.
  static const QMetaMethod dataArrival = QMetaMethod::fromSignal(&Muxgate::DataArrival);
  if (q->isSignalConnected(dataArrival))
    emit q->DataArrival(QStringLiteral("Data Arrival: ") + dab::wire::decode(data));
}

void MuxgatePrivate::onLine(int n, QTcpSocket* from, const QByteArray& bytes) {
  if (conn(n).socket != from) return;
  QPointer<Muxgate> alive(q);
  const QString line = dab::wire::decode(bytes);
  conn(n).channel->trace(
      10, [&] { return QStringLiteral("Muxgate: connection %1 received ").arg(n) + dab::maskPasswords(line); });
  conn(n).busy = true;
  handleLine(n, line);
  if (alive && conn(n).socket == from) conn(n).busy = false;
}

void MuxgatePrivate::onChannelEnd(int n, QTcpSocket* from, LineChannel::End why) {
  if (conn(n).socket != from) return;
  if (why == LineChannel::End::LineTooLong) {
    traceFor(n, QStringLiteral("Muxgate: connection %1 sent a line longer than %2 bytes, closing it")
                    .arg(n)
                    .arg(Muxgate::kMaxLineBytes));
    onPeerEnded(n, from);
    return;
  }
  // The answers pile up unread. Ended from the event loop, as a peer close would be: the send
  // that found it is in the middle of a line's handling.
  traceFor(n, QStringLiteral("Muxgate: connection %1 does not read its answers, closing it").arg(n));
  QMetaObject::invokeMethod(
      q,
      [this, n, socket = QPointer<QTcpSocket>(from)] {
        if (!socket || conn(n).socket != socket) return;
        // What is queued would never be read: no graceful close.
        QObject::disconnect(socket, nullptr, q, nullptr);
        socket->abort();
        onPeerEnded(n, socket);
      },
      Qt::QueuedConnection);
}

void MuxgatePrivate::handleLine(int n, const QString& line) {
  if (line == QLatin1String("RS_DLS_CLIENT")) {
    answer(n, kServerGreeting);
    return;
  }
  // The first word: leading blanks skipped, up to the next blank. Its argument is everything
  // behind that blank, untrimmed, or the whole line when no blank follows the word.
  qsizetype start = 0;
  while (start < line.size() && line[start] == QLatin1Char(' ')) ++start;
  const qsizetype blank = line.indexOf(QLatin1Char(' '), start);
  const QString word = blank < 0 ? line.mid(start) : line.mid(start, blank - start);
  const QString argument = blank < 0 ? line : line.mid(blank + 1);

  if (word == QLatin1String("RS_DLS_VERSION")) {
    const bool known = knownVersions.contains(argument);
    answer(n, known ? kOk : kFail);
    if (known) stepTowardsLogon(n, 1);
  } else if (word == QLatin1String("SERVICE")) {
    conn(n).serviceName = argument;
    stepTowardsLogon(n, 2);
  } else if (word == QLatin1String("PASSWORD")) {
    logon(n, argument);
  } else if (line.startsWith(QLatin1String("SET_DLS"))) {
    const int s = conn(n).slot;
    if (s < 0) {
      answer(n, kFail);
      return;
    }
    answer(n, kOk);
    const QString text = line.mid(8);
    lastTextUnits = unitsNow();
    if (!conn(n).check->isActive()) conn(n).check->start();
    if (table[size_t(s)].currentText != text) {
      table[size_t(s)].currentText = text;
      emit q->SetDLS(table[size_t(s)].name, text);
    }
  } else if (line == QLatin1String("CLEAR_DLS")) {
    const int s = conn(n).slot;
    if (s < 0) {
      answer(n, kFail);
      return;
    }
    answer(n, kOk);
    ServiceSlot& slot = table[size_t(s)];
    if (slot.currentText != slot.defaultText) {
      slot.currentText = slot.defaultText;
      emit q->ClearDLS(slot.name, slot.defaultText);
    }
  } else if (line == QLatin1String("CLOSE_DLS")) {
    answer(n, kOk);
    QTcpSocket* const socket = conn(n).socket;
    const int s = conn(n).slot;
    if (s >= 0) {
      QPointer<Muxgate> alive(q);
      conn(n).check->stop();
      releaseQuietly(n);
      table[size_t(s)].currentText = table[size_t(s)].defaultText;
      const QString name = table[size_t(s)].name;
      emit q->ClearDLS(name, table[size_t(s)].defaultText);
      if (!alive) return;
      emit q->ClientTerminate(name);
      if (!alive) return;
    }
    if (conn(n).socket == socket) closeConnection(n);
  } else {
    answer(n, kFail);
  }
}

void MuxgatePrivate::logon(int n, const QString& password) {
  QPointer<Muxgate> alive(q);
  QTcpSocket* const socket = conn(n).socket;
  if (conn(n).slot >= 0) {
    // A new logon first releases the service that the connection had; it keeps its text.
    const QString previous = table[size_t(conn(n).slot)].name;
    table[size_t(conn(n).slot)].connection = -1;
    conn(n).slot = -1;
    emit q->ClientTerminate(previous);
    if (!alive || conn(n).socket != socket) return;
  }
  // The name of the SERVICE line is kept per connection until this PASSWORD line, however TCP
  // cut the two lines.
  const QString name = conn(n).serviceName;
  conn(n).serviceName.clear();
  const int s = findSlot(name);
  const QString ip = conn(n).remoteIP, host = conn(n).remoteName;
  if (s >= 0 && table[size_t(s)].password == password && table[size_t(s)].connection == -1) {
    // Trusted before its answer: the answer goes at once, ahead of the host's event.
    setTrusted(n, true);
    answer(n, kOk);
    conn(n).slot = s;
    conn(n).logonDeadline->stop();
    table[size_t(s)].connection = n;
    dab::wire::trace(QStringLiteral("Muxgate: connection %1 logged on to ").arg(n) + name);
    emit q->ClientLogin(table[size_t(s)].name, true, ip, host);
  } else {
    answer(n, kFail);
    dab::wire::traceStranger(QStringLiteral("Muxgate: connection %1 refused for service ").arg(n) + name);
    closeConnection(n);
    emit q->ClientLogin(name, false, ip, host);
  }
}

void MuxgatePrivate::onPeerEnded(int n, QTcpSocket* from) {
  if (!from || conn(n).socket != from) return;
  const int s = conn(n).slot;
  // Closed at once: Qt reports a peer close both as an error and as a disconnect.
  releaseQuietly(n);
  closeConnection(n);
  if (s < 0 || size_t(s) >= table.size()) return;
  QPointer<Muxgate> alive(q);
  ServiceSlot& slot = table[size_t(s)];
  const QString name = slot.name;
  if (slot.currentText != slot.defaultText) {
    slot.currentText = slot.defaultText;
    emit q->ClearDLS(name, slot.defaultText);
    if (!alive) return;
  }
  emit q->ClientTerminate(name);
}

void MuxgatePrivate::onCheck(int n) {
  Connection& c = conn(n);
  if (c.slot < 0) {
    c.check->stop();
    return;
  }
  // Counted in whole-second boundaries of a monotonic clock, so that a change of the wall clock
  // neither keeps a stale text on air nor drops a fresh one.
  if (unitsNow() - lastTextUnits > qint64(msgTimeOut)) {
    c.check->stop();
    ServiceSlot& slot = table[size_t(c.slot)];
    slot.currentText = slot.defaultText;
    emit q->ClearDLS(slot.name, slot.defaultText);
  }
}

void MuxgatePrivate::onLogonDeadline(int n) {
  Connection& c = conn(n);
  if (!c.socket || c.slot >= 0) return;
  dab::wire::traceStranger(QStringLiteral("Muxgate: connection %1 did not log on in time, closing it").arg(n));
  closeConnection(n);
}

// Each service knows the one connection logged on to it, and that connection knows the service.
void MuxgatePrivate::checkConsistency() const {
  for (size_t i = 0; i < table.size(); ++i) {
    const int n = table[i].connection;
    if (n == -1) continue;
    if (n < 1 || n > int(connections.size()) || connections[size_t(n - 1)].slot != int(i) || table[i].name.isEmpty())
      qFatal("Muxgate: service %d claims connection %d", int(i) + 1, n);
  }
  for (size_t k = 0; k < connections.size(); ++k) {
    const Connection& c = connections[k];
    if (c.slot == -1) continue;
    if (c.slot < 0 || size_t(c.slot) >= table.size() || table[size_t(c.slot)].connection != int(k) + 1 || !c.socket)
      qFatal("Muxgate: connection %d claims service %d", int(k) + 1, c.slot + 1);
    if (c.channel && c.channel->heldBytes() > Muxgate::kMaxLineBytes + kReadChunkBytes)
      qFatal("Muxgate: connection %d holds more than a line and a read", int(k) + 1);
  }
}

namespace dab::internal {

struct MuxgateAccess {
  static MuxgatePrivate& of(const Muxgate& server) { return *server.d; }
};

// Drives the line handling without a network, for the fuzz target: `connection` (1 to 50) gets a
// socket that never connects, so answers go nowhere and closes are local.
void feedArrival(Muxgate& server, int connection, const QByteArray& data) {
  MuxgatePrivate& d = MuxgateAccess::of(server);
  connection = std::clamp(connection, 1, Muxgate::kMaxConnections);
  while (int(d.connections.size()) < connection) d.createConnection();
  if (!d.conn(connection).socket) d.attach(connection, new QTcpSocket(&server));
  d.conn(connection).channel->feed(data);
  // Every line now, a pass after the other.
  while (d.conn(connection).channel && d.conn(connection).channel->drain()) {
  }
  d.checkConsistency();
}

void runChecks(Muxgate& server) {
  MuxgatePrivate& d = MuxgateAccess::of(server);
  for (int n = 1; n <= int(d.connections.size()); ++n)
    if (d.conn(n).check->isActive()) d.onCheck(n);
  d.checkConsistency();
}

void endConnection(Muxgate& server, int connection) {
  MuxgatePrivate& d = MuxgateAccess::of(server);
  if (connection < 1 || connection > int(d.connections.size())) return;
  d.onPeerEnded(connection, d.conn(connection).socket);
  d.checkConsistency();
}

void checkConsistency(const Muxgate& server) { MuxgateAccess::of(server).checkConsistency(); }

}  // namespace dab::internal

Muxgate::Muxgate(QObject* parent) : QObject(parent), d(std::make_unique<MuxgatePrivate>(this)) {}

Muxgate::~Muxgate() {
  EndListen();
  TerminateConnections();
}

quint16 Muxgate::ListenPort() const { return d->listenPort; }

void Muxgate::setListenPort(quint16 port) { d->listenPort = port; }

bool Muxgate::AddService(const QString& ServiceName, const QString& servicePassword, const QString& defaultMessage) {
  if (ServiceName.isEmpty()) return false;  // an empty name is what marks a free slot
  size_t target = d->table.size();
  for (size_t i = 0; i < d->table.size(); ++i) {
    if (d->table[i].name.isEmpty()) {
      target = i;
      break;
    }
    if (d->table[i].name == ServiceName) return false;
  }
  if (target == d->table.size()) d->table.emplace_back();
  ServiceSlot& slot = d->table[target];
  slot.name = ServiceName;
  slot.password = servicePassword;
  slot.connection = -1;
  slot.currentText = defaultMessage;
  slot.defaultText = defaultMessage;
  emit ClearDLS(ServiceName, defaultMessage);
  return true;
}

bool Muxgate::RemoveService(const QString& ServiceName) {
  const int s = d->findSlot(ServiceName);
  if (s < 0) return false;
  ServiceSlot& slot = d->table[size_t(s)];
  const int n = slot.connection;
  slot = ServiceSlot{};
  if (n > 0 && n <= int(d->connections.size()) && d->conn(n).slot == s) {
    // The connection stays open without a service; it must log on again in time.
    d->releaseQuietly(n);
    if (d->conn(n).socket) d->armLogonDeadline(n);
  }
  return true;
}

bool Muxgate::Listen() {
  d->listenError.clear();
  if (d->server && d->server->isListening()) {
    d->listenError = QStringLiteral("The control is already listening");
    return false;
  }
  if (!d->server) {
    d->server = new ListenSocket(this);
    // Newcomers wait their turn: the first kWaitingNewcomers taken in (their turn goes by their
    // addresses), the others in the system's listen queue, taken from it in the order they came;
    // the queue holds a storm of them, so a client's first attempt is not dropped before it
    // reaches the queue.
    d->server->setMaxPendingConnections(kMaxConnections + 10);
    d->server->setListenBacklogSize(kListenQueue);
    // Taken in from the event loop: the lines of those already in are handled between newcomers.
    connect(d->server, &QTcpServer::newConnection, this, [this] { d->scheduleAccept(); });
  }
  if (!d->server->listen(QHostAddress::Any, d->listenPort)) {
    d->listenError = d->server->errorString();
    dab::wire::trace(QStringLiteral("Muxgate: cannot listen on port %1: ").arg(d->listenPort) + d->listenError);
    return false;
  }
  dab::wire::trace(QStringLiteral("Muxgate: listening on port %1").arg(d->server->serverPort()));
  return true;
}

QString Muxgate::ListenError() const { return d->listenError; }

void Muxgate::EndListen() {
  if (d->server) d->server->close();
  for (const MuxgatePrivate::Newcomer& w : d->waiting)
    if (w.socket) dab::wire::closeQuietly(w.socket);
  d->waiting.clear();
  d->giveWayDue.stop();
}

void Muxgate::TerminateConnections() {
  for (int n = 1; n <= int(d->connections.size()); ++n) {
    d->releaseQuietly(n);
    d->closeConnection(n);
  }
}

bool Muxgate::ChangeServicePassword(const QString& ServiceName, const QString& newPass, const QString& confirmPass) {
  const int s = d->findSlot(ServiceName);
  if (s < 0) return false;  // nothing was changed, so the change did not succeed
  if (newPass != confirmPass) return false;
  d->table[size_t(s)].password = newPass;
  return true;
}

qint32 Muxgate::MsgTimeOut() const { return d->msgTimeOut; }

void Muxgate::setMsgTimeOut(qint32 seconds) { d->msgTimeOut = std::max<qint32>(0, seconds); }

int Muxgate::ServiceCount() const { return d->table.front().name.isEmpty() ? 0 : int(d->table.size()); }

QString Muxgate::ServiceName(int& Index) const {
  Index = std::clamp(Index, 1, int(d->table.size()));
  return d->table[size_t(Index - 1)].name;
}

QString Muxgate::ServiceName(const int& Index) const {
  int corrected = Index;
  return ServiceName(corrected);
}

bool Muxgate::isListening() const { return d->server && d->server->isListening(); }

quint16 Muxgate::boundPort() const { return isListening() ? d->server->serverPort() : 0; }

int Muxgate::connectionCount() const {
  return int(std::count_if(d->connections.begin(), d->connections.end(),
                           [](const Connection& c) { return c.socket != nullptr; }));
}

int Muxgate::timeUnitMs() const { return d->unitMs; }

void Muxgate::setTimeUnitMs(int ms) {
  d->unitMs = std::max(2, ms);
  for (Connection& c : d->connections) c.check->setInterval(std::max(1, d->unitMs / 2));
}

void Muxgate::setMonotonicClock(MonotonicClock clock) { d->clock = clock ? clock : &Clock::monotonicMs; }

int Muxgate::logonTimeLimit() const { return d->logonLimit; }

void Muxgate::setLogonTimeLimit(int seconds) { d->logonLimit = std::max(1, seconds); }

}  // namespace kestrune
