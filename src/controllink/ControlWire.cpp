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
  if (!bytes.endsWith('\n') && !bytes.endsWith('\r')) bytes.append("\r\n", 2);
  return bytes;
}

QString commandWord(const QString& line) { return controller::splitCommandLine(line).command; }

QString commandArgument(const QString& line) { return controller::splitCommandLine(line).parameters.trimmed(); }

void LineReader::append(const QByteArray& bytes) {
  if (pos_ > 0 && pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
    scanned_ = 0;
  }
  buffer_.append(bytes);
}

LineReader::Result LineReader::next(QByteArray& line, qsizetype limit) {
  for (;;) {
    const char* data = buffer_.constData();
    const qsizetype size = buffer_.size();
    qsizetype end = pos_ + scanned_;
    while (end < size && data[end] != '\r' && data[end] != '\n') ++end;
    if (end == size) {
      scanned_ = size - pos_;
      if (scanned_ > limit) return Result::TooLong;
      // Keep only the partial line, so a connection that sends many lines holds no history.
      if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
      }
      return Result::NeedMore;
    }
    const qsizetype length = end - pos_;
    const qsizetype start = pos_;
    pos_ = end + 1;
    scanned_ = 0;
    if (length == 0) continue;  // an empty line, or the LF of a CR LF
    if (length > limit) return Result::TooLong;
    line = buffer_.mid(start, length);
    // NUL is no character of any line: it would cut texts short in files and logs further on.
    if (line.contains('\0')) {
      line.removeIf([](char c) { return c == '\0'; });
      if (line.isEmpty()) continue;
    }
    return Result::Line;
  }
}

void LineReader::clear() {
  buffer_.clear();
  pos_ = 0;
  scanned_ = 0;
}

void prepareLinkSocket(QTcpSocket* socket) {
  if (!socket) return;
  socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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
  QObject::disconnect(socket, nullptr, nullptr, nullptr);
  socket->setParent(nullptr);
  if (socket->state() != QAbstractSocket::ConnectedState) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, &QObject::deleteLater);
  QTimer::singleShot(kCloseGraceMs, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  socket->disconnectFromHost();  // what is queued leaves first
}

void trace(const QString& message, int level) { WriteDebugLine(message, level, indent::None); }

void traceStranger(const QString& message, int level) { WriteStrangerDebugLine(message, level); }

}  // namespace kestrune::controllink
