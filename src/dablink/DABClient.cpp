#include "dablink/DABClient.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "common/DebugLog.h"
#include "common/LineChannel.h"
#include "dablink/DabWire.h"
#include "platform/SocketSend.h"

namespace kestrune {

namespace {
constexpr int kDefaultTimeOut = 10, kDefaultPollInterval = 20, kDefaultMsgPollInterval = 15;
const QString kGreeting = QStringLiteral("RS_DLS_CLIENT");
const QString kServerGreeting = QStringLiteral("RS_DLS_SERVER");
const QString kVersion = QStringLiteral("1");
}  // namespace

class DABClientPrivate {
 public:
  explicit DABClientPrivate(DABClient* owner);

  bool socketConnected() const { return socket && socket->state() == QAbstractSocket::ConnectedState; }
  void send(const QString& text);
  void restart(QTimer& timer) {
    timer.stop();
    timer.start();
  }
  void dropSocket();
  bool anyPending() const { return versionPending || logonPending || textPending || clearPending; }
  void sendText(const QString& msg);

  void onConnected();
  void onChannelEnd(QTcpSocket* from, LineChannel::End why);
  void onLinkEnded(QTcpSocket* from);
  void overlong(QTcpSocket* from);  // a server that sends without line ends: the link ends
  void handleLine(const QString& line);
  void settleOk();
  void settleFail();
  void onTimeOut();
  void onKeepAlive();
  void onRefresh();

  DABClient* q;
  DABStatus state = DABClosed;
  int timeOut = kDefaultTimeOut, pollInterval = kDefaultPollInterval, msgPollInterval = kDefaultMsgPollInterval;
  int unitMs = 1000;
  QString host;
  quint16 port = 0;
  QString agreedVersion;
  QString lastText;
  bool versionPending = false, logonPending = false, textPending = false, clearPending = false;
  bool refreshMark = false;
  QTcpSocket* socket = nullptr;
  LineChannel* channel = nullptr;  // the socket's child
  DebugLineBudget peerLines{QStringLiteral("lines that a DAB text server sent")};
  QTimer tmrTimeOut, tmrKeepAlive, tmrKeepMsgAlive;
};

DABClientPrivate::DABClientPrivate(DABClient* owner) : q(owner) {
  dab::wire::initialiseLibrary();
  tmrTimeOut.setSingleShot(false);
  tmrTimeOut.setInterval(timeOut * unitMs);
  tmrKeepAlive.setInterval(pollInterval * unitMs);
  tmrKeepMsgAlive.setInterval(msgPollInterval * unitMs);
  QObject::connect(&tmrTimeOut, &QTimer::timeout, q, [this] { onTimeOut(); });
  QObject::connect(&tmrKeepAlive, &QTimer::timeout, q, [this] { onKeepAlive(); });
  QObject::connect(&tmrKeepMsgAlive, &QTimer::timeout, q, [this] { onRefresh(); });
}

void DABClientPrivate::send(const QString& text) {
  if (!socketConnected()) return;  // a failed send is ignored: the request stays pending
  dab::wire::trace(QStringLiteral("DABClient: sent "), text);
  channel->send(dab::wire::encodeLine(text));
}

void DABClientPrivate::dropSocket() {
  QTcpSocket* old = socket;
  socket = nullptr;
  if (channel) channel->detach();
  channel = nullptr;
  dab::wire::closeQuietly(old);
}

void DABClientPrivate::sendText(const QString& msg) {
  textPending = true;
  lastText = msg;
  send(QStringLiteral("SET_DLS ") + msg);
}

void DABClientPrivate::onConnected() { send(kGreeting); }

void DABClientPrivate::onChannelEnd(QTcpSocket* from, LineChannel::End why) {
  if (why == LineChannel::End::LineTooLong) {
    overlong(from);
    return;
  }
  // The server leaves what it is sent unread: the link ends from the event loop, as a close
  // would, not inside the host's call that sent.
  dab::wire::trace(QStringLiteral("DABClient: the server does not read what it is sent, closing the link"));
  QMetaObject::invokeMethod(
      q,
      [this, from = QPointer<QTcpSocket>(from)] {
        if (!from || from != socket) return;
        QObject::disconnect(from, nullptr, q, nullptr);
        from->abort();  // what is queued would never be read: no graceful close
        onLinkEnded(from);
      },
      Qt::QueuedConnection);
}

void DABClientPrivate::overlong(QTcpSocket* from) {
  dab::wire::trace(QStringLiteral("DABClient: the server sent a line longer than %1 bytes, closing the link")
                       .arg(dab::wire::kMaxLineBytes));
  onLinkEnded(from);
}

void DABClientPrivate::handleLine(const QString& line) {
  if (line == kServerGreeting) {
    if (state < DABConnected) {
      tmrTimeOut.stop();
      q->CheckVersion(kVersion);
      agreedVersion = kVersion;
    }
    // Otherwise it answers a keep-alive.
  } else if (line == QLatin1String("OK")) {
    settleOk();
  } else if (line == QLatin1String("FAIL")) {
    settleFail();
  }
}

// One reply settles, in the order version, logon, text, clear, the requests that were pending
// when it arrived. A request that a handler makes meanwhile (the logon that the Connected handler
// sends on the version's "OK") went out after the reply and waits for an answer of its own: a
// refused logon must not pass for accepted because the version was.
void DABClientPrivate::settleOk() {
  QPointer<DABClient> alive(q);
  QTcpSocket* const link = socket;
  const bool version = versionPending, logon = logonPending, text = textPending, clear = clearPending;
  if (version && versionPending) {
    tmrTimeOut.stop();
    versionPending = false;
    emit q->VersionSuccess(agreedVersion);
    if (!alive) return;
    state = DABConnected;
    emit q->Connected();
    if (!alive) return;
    if (socket == link && socket) tmrKeepAlive.start();
  }
  if (logon && logonPending) {
    logonPending = false;
    state = DABLoggedOn;
    emit q->LoginSuccess();
    if (!alive) return;
  }
  if (text && textPending) {
    textPending = false;
    if (refreshMark) {
      refreshMark = false;
    } else {
      emit q->SetDLSSuccess();
      if (!alive) return;
    }
    if (!tmrKeepMsgAlive.isActive()) tmrKeepMsgAlive.start();
  }
  if (clear && clearPending) {
    clearPending = false;
    tmrKeepMsgAlive.stop();
    emit q->ClearDLSSuccess();
  }
}

void DABClientPrivate::settleFail() {
  QPointer<DABClient> alive(q);
  const bool version = versionPending, logon = logonPending, text = textPending, clear = clearPending;
  if (version && versionPending) {
    tmrTimeOut.stop();
    versionPending = false;
    emit q->VersionFailure(agreedVersion);
    if (!alive) return;
    agreedVersion.clear();
    dropSocket();
    state = DABClosed;
  }
  if (logon && logonPending) {
    tmrTimeOut.stop();
    logonPending = false;
    state = DABConnected;
    emit q->LoginFailure();
    if (!alive) return;
  }
  if (text && textPending) {
    textPending = false;
    if (refreshMark) {
      refreshMark = false;
    } else {
      emit q->SetDLSFailure();
      if (!alive) return;
    }
  }
  if (clear && clearPending) {
    clearPending = false;
    emit q->ClearDLSFailure();
  }
}

void DABClientPrivate::onTimeOut() {
  tmrTimeOut.stop();
  if (state == DABConnecting) {
    dropSocket();
    state = DABClosed;
    versionPending = false;
    agreedVersion.clear();
    emit q->ConnectFailure();
  } else if (logonPending) {
    // The logon stays pending so that a late answer still settles it.
    emit q->LoginFailure();
  }
}

void DABClientPrivate::onKeepAlive() {
  if (!anyPending()) send(kGreeting);
}

void DABClientPrivate::onRefresh() {
  // The mark says that the next settled text is this refresh; it is set only when the refresh
  // really goes out, so that a tick while the link is down cannot swallow the host's next result.
  // It goes out only on a logged-on link: replies are not matched to requests, so the "FAIL" that
  // a server gives a text before the logon would settle the version check or the logon that the
  // new link sent meanwhile (the link would end, or the logon pass for refused).
  if (!socketConnected() || state != DABLoggedOn) return;
  refreshMark = true;
  sendText(lastText);
}

void DABClientPrivate::onLinkEnded(QTcpSocket* from) {
  if (!from || from != socket) return;
  // Detach first: Qt reports a peer close as an error and then as a disconnect.
  dropSocket();
  QPointer<DABClient> alive(q);
  if (logonPending) {
    logonPending = false;
    emit q->LoginFailure();
    if (!alive) return;
  }
  if (clearPending) {
    clearPending = false;
    emit q->ClearDLSFailure();
    if (!alive) return;
  }
  if (textPending) {
    textPending = false;
    emit q->SetDLSFailure();
    if (!alive) return;
  }
  if (versionPending) {
    versionPending = false;
    emit q->VersionFailure(agreedVersion);
    if (!alive) return;
  }
  tmrTimeOut.stop();
  tmrKeepAlive.stop();
  state = DABClosed;
  emit q->Closed();
  if (!alive) return;
  if (state == DABClosed) agreedVersion.clear();
}

DABClient::DABClient(QObject* parent) : QObject(parent), d(std::make_unique<DABClientPrivate>(this)) {}

DABClient::~DABClient() {
  d->tmrTimeOut.stop();
  d->tmrKeepAlive.stop();
  d->tmrKeepMsgAlive.stop();
  d->dropSocket();
}

DABStatus DABClient::State() const { return d->state; }

QString DABClient::ServerAddress() const { return d->state == DABClosed ? QString() : d->host; }

QString DABClient::ServerAddressIP() const {
  if (d->state == DABClosed || !d->socket) return {};
  QHostAddress address = d->socket->peerAddress();
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4).toString() : address.toString();
}

quint16 DABClient::ServerPort() const { return d->port; }

int DABClient::TimeOut() const { return d->timeOut; }

void DABClient::setTimeOut(int seconds) {
  d->timeOut = std::clamp(seconds, 1, 300);  // applies from the next Connect
}

QString DABClient::ServerVersion() const { return d->state == DABConnected ? d->agreedVersion : QString(); }

int DABClient::PollInterval() const { return d->pollInterval; }

void DABClient::setPollInterval(int seconds) {
  d->pollInterval = std::clamp(seconds, 1, 60);
  d->tmrKeepAlive.setInterval(d->pollInterval * d->unitMs);
}

int DABClient::MsgPollInterval() const { return d->msgPollInterval; }

void DABClient::setMsgPollInterval(int seconds) {
  d->msgPollInterval = std::clamp(seconds, 1, 60);
  d->tmrKeepMsgAlive.setInterval(d->msgPollInterval * d->unitMs);
}

DABResult DABClient::Connect(const QString& ipAddress, quint16 port) {
  if (port == 0 || ipAddress.isEmpty() || (d->state != DABClosed && d->state != DABClosing)) return DABRInvalidState;
  // Whatever the last link left pending is forgotten: the first reply of this link must not
  // report an old text or logon as settled.
  d->versionPending = d->logonPending = d->textPending = d->clearPending = false;
  d->refreshMark = false;
  d->dropSocket();
  d->agreedVersion.clear();
  d->host = ipAddress;
  d->port = port;
  auto* socket = new QTcpSocket(this);
  d->socket = socket;
  // A few lines per pass of the event loop, read a bounded piece at a time: a server that sends
  // without pause holds up neither the host's other links nor its services. A host handler that
  // runs a nested event loop: the lines that arrive meanwhile wait until it returns.
  LineChannel::limitReadBuffer(socket);
  auto* channel = new LineChannel(socket, LineEnd::Cr, dab::wire::kMaxLineBytes, socket);
  d->channel = channel;
  channel->setTrusted(true);
  channel->setLineHandler([this](const QByteArray& bytes) {
    const QString line = dab::wire::decode(bytes);
    // A server may send lines without pause: they share a budget in the log.
    d->peerLines.write(10, [&] { return QStringLiteral("DABClient: received ") + dab::maskPasswords(line); });
    d->handleLine(line);
  });
  // On the wire now, not on the event loop's next pass: whatever the host does after this call
  // (the service's next outputs, the window) does not hold up the text.
  channel->setWriter([socket](const QByteArray& bytes) { sendNow(socket, bytes); });
  channel->setEndHandler([this, socket](LineChannel::End why) { d->onChannelEnd(socket, why); });
  dab::wire::trace(QStringLiteral("DABClient: connecting to %1:%2").arg(ipAddress).arg(port));
  socket->connectToHost(ipAddress, port);
  // Connected after the request: an error that the socket raises at once is ignored, the
  // time-out then ends the attempt.
  if (d->socket == socket) {
    connect(socket, &QAbstractSocket::connected, this, [this] { d->onConnected(); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { d->onLinkEnded(socket); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { d->onLinkEnded(socket); });
  }
  d->tmrTimeOut.stop();
  d->tmrTimeOut.setInterval(d->timeOut * d->unitMs);
  d->tmrTimeOut.start();
  d->state = DABConnecting;
  return DABRSuccess;
}

bool DABClient::CheckVersion(const QString& version) {
  if (!d->agreedVersion.isEmpty()) {
    if (version == d->agreedVersion)
      emit VersionSuccess(version);
    else
      emit VersionFailure(version);
    return true;
  }
  if (!d->socketConnected()) return false;
  d->versionPending = true;
  d->send(QStringLiteral("RS_DLS_VERSION ") + version);
  d->restart(d->tmrTimeOut);
  return true;
}

void DABClient::ServiceLogin(const QString& ServiceName, const QString& servicePassword) {
  if (!d->socketConnected()) return;
  d->logonPending = true;
  d->restart(d->tmrTimeOut);
  d->state = DABLoggingOn;
  // Both lines in one send.
  const QString logon = QStringLiteral("SERVICE ") + ServiceName + QLatin1Char(dab::wire::kLineEnd) +
                        QStringLiteral("PASSWORD ") + servicePassword;
  d->send(logon);
}

void DABClient::SetDLS(const QString& msg) {
  if (!d->socketConnected()) return;
  // A CR ends a line on the wire: whatever followed it would reach the server as a command of
  // its own (a text could close the link with "CLOSE_DLS"). The text goes out up to its first CR.
  const qsizetype cr = msg.indexOf(QLatin1Char(dab::wire::kLineEnd));
  d->sendText(cr < 0 ? msg : msg.left(cr));
}

void DABClient::ClearDLS() {
  if (!d->socketConnected()) return;
  d->clearPending = true;
  d->send(QStringLiteral("CLEAR_DLS"));
}

DABResult DABClient::CloseConnection() {
  if (d->state != DABConnected && d->state != DABLoggingOn && d->state != DABLoggedOn) return DABRInvalidState;
  d->tmrKeepAlive.stop();
  d->state = DABClosing;
  d->send(QStringLiteral("CLOSE_DLS"));
  // The close lets the queued line leave first and raises no notification of its own.
  d->dropSocket();
  d->state = DABClosed;
  d->agreedVersion.clear();
  emit Closed();
  return DABRSuccess;
}

int DABClient::timeUnitMs() const { return d->unitMs; }

void DABClient::setTimeUnitMs(int ms) {
  d->unitMs = std::max(1, ms);
  d->tmrKeepAlive.setInterval(d->pollInterval * d->unitMs);
  d->tmrKeepMsgAlive.setInterval(d->msgPollInterval * d->unitMs);
}

}  // namespace kestrune
