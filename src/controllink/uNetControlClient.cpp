#include "controllink/uNetControlClient.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

#include "common/DebugLog.h"
#include "common/LineChannel.h"
#include "controllink/ControlWire.h"
#include "platform/CodePage.h"
#include "platform/SocketSend.h"

namespace kestrune {

class uNetControlClientPrivate {
 public:
  explicit uNetControlClientPrivate(uNetControlClient* owner);

  uNetControlClient* q;
  std::optional<ProgramIdentity> application;
  QTcpSocket* socket = nullptr;
  LineChannel* channel = nullptr;  // the socket's child
  uNetControlClient::LinkState state = uNetControlClient::LinkState::Idle;
  QString address, clientName;
  quint16 port = 0;
  bool requestControl = false;
  bool loggedOff = false;                                      // the client sent NET_CONTROL_LOGOFF itself
  bool logonPending = false;                                   // a logon went out and its answer has not come
  int retrySeconds = uNetControlClient::kDefaultRetrySeconds;  // negative: never
  int unitMs = 1000;
  QTimer retryTimer, logonTimer, connectTimer;
  // What the server makes this client trace of its own accord (notices it was not asked for).
  DebugLineBudget peerLines{QStringLiteral("notices that a control server sent unasked")};

  void startAttempt();
  void onConnected(QTcpSocket* from);
  void send(const QByteArray& bytes);
  void ignoreUnasked(const QString& word);
  void handleLine(const QString& line);
  void linkEnded(QTcpSocket* from, const QString& why);
  void scheduleLinkEnded(QTcpSocket* from, const QString& why);
  void closeSocket();
  void sendLogon();
  int intervalMs(int seconds) const { return int(std::min<qint64>(qint64(seconds) * unitMs, INT_MAX)); }
  QString where() const { return address + QLatin1Char(':') + QString::number(port); }
};

uNetControlClientPrivate::uNetControlClientPrivate(uNetControlClient* owner) : q(owner) {
  for (QTimer* timer : {&retryTimer, &logonTimer, &connectTimer}) timer->setSingleShot(true);
  QObject::connect(&retryTimer, &QTimer::timeout, q, [this] { startAttempt(); });
  QObject::connect(&logonTimer, &QTimer::timeout, q, [this] { sendLogon(); });
  QObject::connect(&connectTimer, &QTimer::timeout, q, [this] {
    linkEnded(socket, QStringLiteral("no answer within %1 seconds").arg(uNetControlClient::kConnectTimeoutSeconds));
  });
}

void uNetControlClientPrivate::startAttempt() {
  closeSocket();
  state = uNetControlClient::LinkState::Connecting;
  auto* s = new QTcpSocket(q);
  socket = s;
  // Lines are handled a few per pass of the event loop, so a server that sends without pause
  // holds up neither the program's other links nor its services; a handler's nested event loop
  // handles the lines that arrive meanwhile, in order.
  channel = new LineChannel(s, LineEnd::CrOrLf, controllink::kMaxLineBytes, s);
  channel->setTrusted(true);
  channel->setLinesDuringHandler(true);
  channel->setLineHandler([this](const QByteArray& bytes) { handleLine(codepage::toUnicode(bytes)); });
  channel->setWriter([s](const QByteArray& bytes) { sendNow(s, bytes); });
  channel->setEndHandler([this, s](LineChannel::End why) {
    if (why == LineChannel::End::LineTooLong) {
      linkEnded(s, QStringLiteral("the server sent a line longer than %1 bytes").arg(controllink::kMaxLineBytes));
      return;
    }
    s->abort();  // what is queued would never be read: no graceful close
    scheduleLinkEnded(s, QStringLiteral("the server does not read what it is sent"));
  });
  QObject::connect(s, &QAbstractSocket::connected, q, [this, s] { onConnected(s); });
  // A socket reports its end from inside a write or flush as well (the server reset the
  // connection): the end is handled afterwards, from the event loop, so a send never raises
  // Disconnected in the middle of its caller's work.
  QObject::connect(s, &QAbstractSocket::disconnected, q,
                   [this, s] { scheduleLinkEnded(s, QStringLiteral("closed by the server")); });
  QObject::connect(s, &QAbstractSocket::errorOccurred, q, [this, s] { scheduleLinkEnded(s, s->errorString()); });
  controllink::trace(QStringLiteral("Control client %1: connecting to %2").arg(clientName, where()), 10);
  QPointer<uNetControlClient> alive(q);
  emit q->Connecting();
  if (!alive || socket != s) return;
  connectTimer.start(intervalMs(uNetControlClient::kConnectTimeoutSeconds));
  s->connectToHost(address, port);
}

void uNetControlClientPrivate::onConnected(QTcpSocket* from) {
  if (from != socket) return;
  connectTimer.stop();
  controllink::prepareLinkSocket(from);
  LineChannel::limitReadBuffer(from);
  state = uNetControlClient::LinkState::Connected;
  controllink::trace(QStringLiteral("Control client %1: connected to %2").arg(clientName, where()), 10);
  QPointer<uNetControlClient> alive(q);
  emit q->Connected();
  if (alive && socket == from && requestControl) sendLogon();
}

void uNetControlClientPrivate::sendLogon() {
  if (!socket || state != uNetControlClient::LinkState::Connected) return;
  QString line = QLatin1String(controllink::kLogon);
  if (!clientName.isEmpty()) line += QLatin1Char(' ') + clientName;
  logonPending = true;
  send(controllink::encodeLine(line));
}

// Out now rather than on the next pass of the event loop. A server that does not read what it is
// sent would have it piled up here without end: beyond the channel's bound the link is dropped,
// and tried again after the retry interval like any lost link.
void uNetControlClientPrivate::send(const QByteArray& bytes) {
  if (channel) channel->send(bytes);
}

void uNetControlClientPrivate::ignoreUnasked(const QString& word) {
  peerLines.write(QStringLiteral("Control client %1: %2 sent %3 unasked, ignored").arg(clientName, where(), word), 5);
}

void uNetControlClientPrivate::handleLine(const QString& line) {
  using LinkState = uNetControlClient::LinkState;
  const QString word = controllink::commandWord(line);
  // GRANTED and REFUSED answer this client's logon, one each: any more of them are no news (a
  // grant already had would send the catch-up lines again each time).
  if (word == QLatin1String(controllink::kGranted)) {
    if (!logonPending) {
      ignoreUnasked(word);
      return;
    }
    logonPending = false;
    logonTimer.stop();
    state = LinkState::Controller;
    controllink::trace(QStringLiteral("Control client %1: control granted by %2").arg(clientName, where()), 5);
    emit q->ControlGranted();
  } else if (word == QLatin1String(controllink::kRefused)) {
    if (!logonPending) {
      ignoreUnasked(word);
      return;
    }
    logonPending = false;
    const QString holder = controllink::commandArgument(line);
    controllink::trace(
        QStringLiteral("Control client %1: control refused by %2, %3 has control").arg(clientName, where(), holder), 5);
    if (state == LinkState::Controller) state = LinkState::Connected;
    if (requestControl && retrySeconds >= 0) logonTimer.start(intervalMs(retrySeconds));
    emit q->ControlRefused(holder);
  } else if (word == QLatin1String(controllink::kEnded)) {
    // ENDED answers this client's own logoff, or tells it that control was taken away.
    const bool wasController = state == LinkState::Controller;
    if (!wasController && !loggedOff) {
      ignoreUnasked(word);
      return;
    }
    logonTimer.stop();
    state = LinkState::Connected;
    // Control the server took away (another client was given it) is asked for again, as a
    // refused logon is; control given up by the client's own logoff is not.
    if (wasController && !loggedOff && requestControl && retrySeconds >= 0) logonTimer.start(intervalMs(retrySeconds));
    loggedOff = false;
    if (wasController) emit q->ControlEnded(clientName);
  } else {
    emit q->MessageFromServer(line);
  }
}

void uNetControlClientPrivate::linkEnded(QTcpSocket* from, const QString& why) {
  if (!from || from != socket) return;
  controllink::trace(QStringLiteral("Control client %1: link to %2 ended, %3").arg(clientName, where(), why), 5);
  closeSocket();
  if (retrySeconds >= 0) {
    state = uNetControlClient::LinkState::Connecting;
    retryTimer.start(intervalMs(retrySeconds));
  } else {
    state = uNetControlClient::LinkState::Idle;
  }
  emit q->Disconnected();
}

// The lines that came before the end are still handled first, a pass at a time like any others.
void uNetControlClientPrivate::scheduleLinkEnded(QTcpSocket* from, const QString& why) {
  QMetaObject::invokeMethod(
      q,
      [this, from = QPointer<QTcpSocket>(from), why] {
        if (from && from == socket && channel && channel->drain()) {
          scheduleLinkEnded(from, why);
          return;
        }
        linkEnded(from, why);
      },
      Qt::QueuedConnection);
}

void uNetControlClientPrivate::closeSocket() {
  connectTimer.stop();
  logonTimer.stop();
  loggedOff = false;
  logonPending = false;
  if (channel) channel->detach();
  channel = nullptr;
  QTcpSocket* s = socket;
  socket = nullptr;
  controllink::closeQuietly(s);
}

uNetControlClient::uNetControlClient(QObject* parent)
    : QObject(parent), d(std::make_unique<uNetControlClientPrivate>(this)) {}

uNetControlClient::~uNetControlClient() {
  d->retryTimer.stop();
  d->closeSocket();
}

void uNetControlClient::setApplicationObject(const ProgramIdentity& application) { d->application = application; }

ProgramIdentity uNetControlClient::ApplicationObject() const {
  return d->application ? *d->application : ProgramIdentity::current();
}

qint32 uNetControlClient::State() const { return qint32(d->state); }

void uNetControlClient::Connect(const QString& address, quint16 port, qint32 requestControl, qint32 retrySeconds,
                                const QString& clientName) {
  d->retryTimer.stop();
  d->closeSocket();
  d->address = address.trimmed();
  d->port = port;
  d->requestControl = requestControl != 0;
  d->retrySeconds = retrySeconds == 0 ? kDefaultRetrySeconds : (retrySeconds < 0 ? -1 : retrySeconds);
  d->clientName = clientName;
  d->startAttempt();
}

void uNetControlClient::Disconnect() {
  d->retryTimer.stop();
  const bool underWay = d->socket != nullptr;
  d->closeSocket();
  d->state = LinkState::Idle;
  if (underWay) {
    controllink::trace(QStringLiteral("Control client %1: disconnected from %2").arg(d->clientName, d->where()), 10);
    emit Disconnected();
  }
}

bool uNetControlClient::SendToServer(const QString& text) {
  // A link whose end is still to be handled takes nothing more.
  if (!d->socket || d->state < LinkState::Connected || d->socket->state() != QAbstractSocket::ConnectedState)
    return false;
  const QString word = controllink::commandWord(text);
  if (word == QLatin1String(controllink::kLogoff)) d->loggedOff = true;
  if (word == QLatin1String(controllink::kLogon)) d->logonPending = true;
  // The send may find the link gone, or the server not reading; its end is handled later.
  d->send(controllink::encodeLine(text));
  return true;
}

QString uNetControlClient::ClientName() const { return d->clientName; }

QString uNetControlClient::Address() const { return d->address; }

quint16 uNetControlClient::Port() const { return d->port; }

void uNetControlClient::setTimeUnitMs(int ms) { d->unitMs = std::max(1, ms); }

}  // namespace kestrune
