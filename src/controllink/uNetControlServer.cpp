#include "controllink/uNetControlServer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <optional>
#include <vector>

#include "common/DebugLog.h"
#include "common/LineChannel.h"
#include "controllink/ControlWire.h"
#include "platform/CodePage.h"
#include "platform/SocketSend.h"

namespace kestrune {

namespace {

// One accepted connection. Lives as a child of the server; dropped with deleteLater, so code
// that holds it across a signal checks a QPointer afterwards.
class ControlConnection : public QObject {
 public:
  using QObject::QObject;
  QTcpSocket* socket = nullptr;
  LineChannel* channel = nullptr;  // a child
  QString address;
  quint16 port = 0;
  bool endQueued = false;
  bool closed = false;

  QString where() const { return address + QLatin1Char(':') + QString::number(port); }
};

QString plainAddress(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// A reply line in the column form of the help text: "-" + label in 19 characters + ": " + value.
QString replyLine(const QString& label, const QString& value) {
  return QLatin1Char('-') + label.leftJustified(19) + QStringLiteral(": ") + value + QStringLiteral("\r\n");
}

}  // namespace

class uNetControlServerPrivate {
 public:
  explicit uNetControlServerPrivate(uNetControlServer* owner) : q(owner) {}

  uNetControlServer* q;
  QTcpServer* listener = nullptr;
  QString listenError;
  std::optional<ProgramIdentity> application;
  std::vector<ControlConnection*> connections;  // in the order they came
  ControlConnection* controller = nullptr;
  ControllerClient controllerInfo;
  bool controllerYields = false;      // the controller gives way to the next client that asks
  std::function<bool()> yieldsWhile;  // ... as long as this holds (none: always)

  bool yieldsNow() const { return controller && controllerYields && (!yieldsWhile || yieldsWhile()); }
  void endYield() {
    controllerYields = false;
    yieldsWhile = nullptr;
  }

  void accept();
  void attach(QTcpSocket* socket);
  // The controller: its lines may be longer, and its trace lines are its own.
  void setController(ControlConnection* c);
  void schedulePeerEnded(ControlConnection* c);
  void peerEnded(ControlConnection* c);
  void handleLine(ControlConnection* c, const QString& line);
  void logon(ControlConnection* c, const QString& name);
  void logoff(ControlConnection* c);
  void send(ControlConnection* c, const QByteArray& bytes);
  // Closes and forgets a connection; when it was the controller's, the logoff is raised unless
  // `quiet` (the server closes everything, or is being destroyed).
  void drop(ControlConnection* c, const QString& why, bool quiet = false);
  ProgramIdentity app() const { return application ? *application : ProgramIdentity::current(); }
  QString controllerText() const {
    return controller ? controllerInfo.Name : QStringLiteral("No controller connected");
  }
};

void uNetControlServerPrivate::accept() {
  while (listener && listener->hasPendingConnections()) {
    QTcpSocket* socket = listener->nextPendingConnection();
    if (!socket) break;
    if (int(connections.size()) >= uNetControlServer::kMaxConnections) {
      auto oldest = std::find_if(connections.begin(), connections.end(),
                                 [this](ControlConnection* c) { return c != controller; });
      if (oldest != connections.end()) drop(*oldest, QStringLiteral("dropped to make room for a new connection"));
    }
    attach(socket);
  }
}

void uNetControlServerPrivate::attach(QTcpSocket* socket) {
  auto* c = new ControlConnection(q);
  socket->setParent(c);
  c->socket = socket;
  c->address = plainAddress(socket->peerAddress());
  c->port = socket->peerPort();
  controllink::prepareLinkSocket(socket);
  LineChannel::limitReadBuffer(socket);
  c->channel = new LineChannel(socket, LineEnd::CrOrLf, controllink::kMaxLineBytes, c);
  // A handler of the window may run a nested event loop: the lines that arrive meanwhile are
  // handled inside it, in order.
  c->channel->setLinesDuringHandler(true);
  c->channel->setLineHandler([this, c](const QByteArray& bytes) { handleLine(c, codepage::toUnicode(bytes)); });
  // Out now rather than on the next pass of the event loop; the processor is given up for the
  // controller only, never for a client that merely asks.
  c->channel->setWriter([this, c](const QByteArray& bytes) {
    if (c->socket) sendNow(c->socket, bytes, c == controller);
  });
  c->channel->setEndHandler([this, c](LineChannel::End why) {
    if (why == LineChannel::End::LineTooLong) {
      drop(c, QStringLiteral("sent a line longer than %1 bytes").arg(c->channel->maxLineBytes()));
      return;
    }
    // What is queued would never be read: no graceful close.
    QObject::disconnect(c->socket, nullptr, nullptr, nullptr);
    c->socket->abort();
    drop(c, QStringLiteral("does not read its replies"));
  });
  connections.push_back(c);
  // A socket reports its end from inside a write or flush as well (the peer reset the connection
  // before the reply left): the end is handled afterwards, from the event loop, so no step of a
  // reply ever finds its connection gone half-way.
  QObject::connect(socket, &QAbstractSocket::disconnected, c, [this, c] { schedulePeerEnded(c); });
  QObject::connect(socket, &QAbstractSocket::errorOccurred, c, [this, c] { schedulePeerEnded(c); });
  c->channel->trace(10, [&] {
    return QStringLiteral("Control server: connection from %1 (%2 open)").arg(c->where()).arg(connections.size());
  });
  if (socket->bytesAvailable() > 0) c->channel->scheduleDrain();
}

void uNetControlServerPrivate::setController(ControlConnection* c) {
  if (controller && controller != c && controller->channel) {
    controller->channel->setMaxLineBytes(controllink::kMaxLineBytes);
    controller->channel->setTrusted(false);
  }
  controller = c;
  if (c && c->channel) {
    // Taken anew for every line: a logon just handled lets the next line be an items list.
    c->channel->setMaxLineBytes(controllink::kMaxControllerLineBytes);
    c->channel->setTrusted(true);
  }
}

void uNetControlServerPrivate::schedulePeerEnded(ControlConnection* c) {
  if (c->endQueued || c->closed) return;
  c->endQueued = true;
  QMetaObject::invokeMethod(
      c, [this, c] { peerEnded(c); }, Qt::QueuedConnection);
}

void uNetControlServerPrivate::peerEnded(ControlConnection* c) {
  if (c->closed) return;
  // The lines that came before the close are still handled, a pass at a time like any others; a
  // last line without its end is not (it may have been cut off).
  QPointer<ControlConnection> alive(c);
  if (c->channel->drain()) {
    if (alive && !c->closed)
      QMetaObject::invokeMethod(
          c, [this, c] { peerEnded(c); }, Qt::QueuedConnection);
    return;
  }
  if (alive) drop(c, QStringLiteral("closed by the peer"));
}

void uNetControlServerPrivate::handleLine(ControlConnection* c, const QString& line) {
  // A handler of the window may run the message loop, and the connection may end meanwhile:
  // nothing touches it after a signal without checking that it is still there.
  QPointer<ControlConnection> alive(c);
  auto gone = [&] { return !alive || c->closed; };
  const QString word = controllink::commandWord(line);
  if (word == QLatin1String(controllink::kLogon)) {
    logon(c, controllink::commandArgument(line));
  } else if (word == QLatin1String(controllink::kLogoff)) {
    logoff(c);
  } else if (word == QLatin1String("HELP")) {
    QString text;
    emit q->HelpRequested(text);
    if (!gone()) send(c, controllink::encodeLines(text.isEmpty() ? QStringLiteral("-") : text));
  } else if (word == QLatin1String("STATUS?")) {
    QString text;
    emit q->StatusRequested(text);
    if (gone()) return;
    // One write: the window's lines and the server's own leave together.
    QByteArray reply = text.isEmpty() ? QByteArray() : controllink::encodeLines(text);
    reply += codepage::fromUnicode(replyLine(QStringLiteral("Controller"), controllerText()) +
                                   replyLine(QStringLiteral("Connections"), QString::number(connections.size())));
    send(c, reply);
  } else if (word == QLatin1String("LIST")) {
    send(c, codepage::fromUnicode(
                replyLine(QStringLiteral("Test Message"), QStringLiteral("The control link is working"))));
  } else if (word == QLatin1String("SERVICE_NAME?")) {
    QString name;
    emit q->ServiceNameRequested(name);
    if (!gone()) send(c, codepage::fromUnicode(replyLine(QStringLiteral("Service Name"), name)));
  } else if (word == QLatin1String("VERSION?")) {
    const ProgramIdentity program = app();
    send(c, codepage::fromUnicode(
                replyLine(QStringLiteral("Version"), program.title + QLatin1Char(' ') + program.versionText())));
  } else if (word == QLatin1String("NET_CONTROL?")) {
    send(c, codepage::fromUnicode(replyLine(QStringLiteral("Controller"), controllerText())));
  } else if (c == controller) {
    emit q->MessageFromController(line);
  }
}

void uNetControlServerPrivate::logon(ControlConnection* c, const QString& name) {
  if (c == controller) {
    send(c, controllink::encodeLine(QLatin1String(controllink::kGranted)));
    return;
  }
  if (yieldsNow()) {
    controllink::trace(QStringLiteral("Control server: %1 gives way to %2 from %3")
                           .arg(controllerInfo.Name, name.isEmpty() ? c->address : name, c->where()),
                       5);
    logoff(controller);
    if (c->closed || controller) return;
  }
  if (controller) {
    c->channel->trace(5, [&] {
      return QStringLiteral("Control server: logon of %1 from %2 refused, %3 has control")
          .arg(debugPeerText(name), c->where(), debugPeerText(controllerInfo.Name));
    });
    send(c, controllink::encodeLine(QLatin1String(controllink::kRefused) + QLatin1Char(' ') + controllerInfo.Name));
    return;
  }
  setController(c);
  endYield();
  controllerInfo = ControllerClient{name.isEmpty() ? c->address : name, c->address, c->port};
  controllink::trace(
      QStringLiteral("Control server: %1 has control, from %2").arg(debugPeerText(controllerInfo.Name), c->where()), 5);
  send(c, controllink::encodeLine(QLatin1String(controllink::kGranted)));
  if (c->closed || c != controller) return;
  const ControllerClient client = controllerInfo;
  emit q->ControllerLoggedOn(client);
}

void uNetControlServerPrivate::logoff(ControlConnection* c) {
  const bool wasController = c == controller;
  if (wasController) {
    setController(nullptr);
    endYield();
    controllink::trace(QStringLiteral("Control server: %1 released control").arg(controllerInfo.Name), 5);
    controllerInfo = {};
  }
  send(c, controllink::encodeLine(QLatin1String(controllink::kEnded)));
  if (wasController) emit q->ControllerLoggedOff();
}

void uNetControlServerPrivate::send(ControlConnection* c, const QByteArray& bytes) {
  if (c->closed || !c->socket || c->socket->state() != QAbstractSocket::ConnectedState) return;
  // The send may find the connection gone (its end is handled later), or the peer not reading
  // (the channel's end handler drops it).
  c->channel->send(bytes);
}

void uNetControlServerPrivate::drop(ControlConnection* c, const QString& why, bool quiet) {
  if (c->closed) return;
  c->closed = true;
  connections.erase(std::remove(connections.begin(), connections.end(), c), connections.end());
  const bool wasController = c == controller;
  if (wasController) {
    controller = nullptr;
    endYield();
    controllerInfo = {};
  }
  c->channel->trace(wasController ? 5 : 10, [&] {
    return QStringLiteral("Control server: connection from %1 ended, %2").arg(c->where(), why);
  });
  c->channel->detach();
  controllink::closeQuietly(c->socket);
  c->socket = nullptr;
  c->deleteLater();
  if (wasController && !quiet) emit q->ControllerLoggedOff();
}

uNetControlServer::uNetControlServer(QObject* parent)
    : QObject(parent), d(std::make_unique<uNetControlServerPrivate>(this)) {}

uNetControlServer::~uNetControlServer() {
  StopListening();
  const std::vector<ControlConnection*> open = d->connections;
  for (ControlConnection* c : open) d->drop(c, QStringLiteral("the server closed"), true);
}

bool uNetControlServer::Listen(qint32 port) {
  d->listenError.clear();
  if (port < 0 || port > 65535) {
    d->listenError = QStringLiteral("Port %1 is out of range").arg(port);
    controllink::trace(QStringLiteral("Control server: unable to listen on port %1: %2").arg(port).arg(d->listenError),
                       5);
    return false;
  }
  if (d->listener && d->listener->isListening()) {
    if (port != 0 && d->listener->serverPort() == port) return true;
    d->listener->close();
  }
  if (!d->listener) {
    d->listener = new QTcpServer(this);
    connect(d->listener, &QTcpServer::newConnection, this, [this] { d->accept(); });
  }
  if (!d->listener->listen(QHostAddress::Any, quint16(port))) {
    d->listenError = d->listener->errorString();
    controllink::trace(QStringLiteral("Control server: unable to listen on port %1: %2").arg(port).arg(d->listenError),
                       5);
    return false;
  }
  controllink::trace(QStringLiteral("Control server: listening on port %1").arg(d->listener->serverPort()), 10);
  return true;
}

QString uNetControlServer::ListenError() const { return d->listenError; }

bool uNetControlServer::isListening() const { return d->listener && d->listener->isListening(); }

quint16 uNetControlServer::boundPort() const { return isListening() ? d->listener->serverPort() : 0; }

void uNetControlServer::StopListening() {
  if (d->listener && d->listener->isListening()) {
    d->listener->close();
    controllink::trace(QStringLiteral("Control server: stopped listening"), 10);
  }
}

void uNetControlServer::CloseConnections() {
  const bool hadController = d->controller != nullptr;
  const std::vector<ControlConnection*> open = d->connections;
  // The controller's logoff is raised once, after every connection is gone.
  for (ControlConnection* c : open) d->drop(c, QStringLiteral("closed by the server"), true);
  if (hadController) emit ControllerLoggedOff();
}

bool uNetControlServer::SendToController(const QString& text) {
  if (!d->controller) return false;
  d->send(d->controller, controllink::encodeLines(text));
  return true;
}

void uNetControlServer::setApplicationObject(const ProgramIdentity& application) { d->application = application; }

ProgramIdentity uNetControlServer::ApplicationObject() const { return d->app(); }

void uNetControlServer::setControllerYields(std::function<bool()> stillNeeded) {
  if (!d->controller) return;
  d->controllerYields = true;
  d->yieldsWhile = std::move(stillNeeded);
}

bool uNetControlServer::controllerYields() const { return d->yieldsNow(); }

bool uNetControlServer::hasController() const { return d->controller != nullptr; }

ControllerClient uNetControlServer::Controller() const { return d->controllerInfo; }

int uNetControlServer::connectionCount() const { return int(d->connections.size()); }

}  // namespace kestrune
