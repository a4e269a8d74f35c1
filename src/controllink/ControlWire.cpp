/*
 * Turns text into the bytes of the link and lines back into command word and argument, and readies
 * and retires the sockets that carry them. Splitting is left to splitCommandLine, so commands here
 * follow the same rule as controller lines. A socket goes through prepareLinkSocket once connected
 * and through closeQuietly when its owner lets it go.
 */
#include "controllink/ControlWire.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QTcpSocket>
#include <QTimer>

#include "common/DebugLog.h"
#include "controllink/ControllerLines.h"
#include "platform/CodePage.h"

namespace kestrune::controllink {

namespace {
// A silent peer is given up after about 60 + 6 * 10 = 120 seconds, the same span that
// kUnacknowledgedLimitMs allows.
constexpr int kKeepAliveIdleSeconds = 60;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 6;
constexpr unsigned kUnacknowledgedLimitMs = 120000;
constexpr int kCloseGraceMs = 5000;
}  // namespace

QByteArray encodeLine(const QString& text) {
  QByteArray bytes = codepage::fromUnicode(text);
  bytes.append("\r\n", 2);
  return bytes;
}

QByteArray encodeLines(const QString& text) {
  QByteArray bytes = codepage::fromUnicode(text);
  // Empty text still becomes one CR LF; a lone CR or LF at the end is enough, since the reader
  // takes either as a line end.
  if (!bytes.endsWith('\n') && !bytes.endsWith('\r')) bytes.append("\r\n", 2);
  return bytes;
}

QString commandWord(const QString& line) { return controller::splitCommandLine(line).command; }

QString commandArgument(const QString& line) { return controller::splitCommandLine(line).parameters.trimmed(); }

void prepareLinkSocket(QTcpSocket* socket) {
  if (!socket) return;
  socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // The descriptor is -1 while there is no connection, so a call made too early sets none of the
  // TCP options below.
  const qintptr fd = socket->socketDescriptor();
  if (fd < 0) return;
  const int idle = kKeepAliveIdleSeconds, interval = kKeepAliveIntervalSeconds, probes = kKeepAliveProbes;
  const unsigned limit = kUnacknowledgedLimitMs;
  ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  ::setsockopt(int(fd), IPPROTO_TCP, TCP_USER_TIMEOUT, &limit, sizeof limit);
}

void closeQuietly(QTcpSocket* socket) {
  if (!socket) return;
  // Signals are cut first so that abort cannot call back into the owner; without a parent the
  // socket can outlive that owner while it drains.
  QObject::disconnect(socket, nullptr, nullptr, nullptr);
  socket->setParent(nullptr);
  if (socket->state() != QAbstractSocket::ConnectedState) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, &QObject::deleteLater);
  // With the socket as context object, the timer is dropped if the socket is deleted sooner, so
  // the callback never sees a dangling pointer.
  QTimer::singleShot(kCloseGraceMs, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  socket->disconnectFromHost();  // what is queued leaves first
}

void trace(const QString& message, int level) { WriteDebugLine(message, level, indent::None); }

void traceStranger(const QString& message, int level) { WriteStrangerDebugLine(message, level); }

}  // namespace kestrune::controllink
