/*
 * Bytes from the server gather in buffer_ and leave it as CR-ended replies through take(), which
 * runs on readyRead while events are processed and directly from arrivedNow(). replies() hands
 * over the whole list and empties it, so an answer left unfetched turns up in front of the next
 * exchange's answers.
 */
#include "RawDabClient.h"

#include <QTcpServer>

#include "platform/EventWait.h"

namespace kestrune::test {

RawDabClient::RawDabClient(quint16 port, int timeoutMs) {
  QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { take(); });
  socket_.connectToHost(QHostAddress::LocalHost, port);
  // A refused connection returns the socket to UnconnectedState, which ends the wait early instead
  // of using up the time limit.
  waitUntil([this] { return connected() || socket_.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

void RawDabClient::take() {
  buffer_ += socket_.readAll();
  qsizetype cr;
  // An unfinished tail waits for the next read: "OK\rRS" yields "OK" and leaves "RS" in buffer_.
  while ((cr = buffer_.indexOf('\r')) >= 0) {
    replies_ << QString::fromLatin1(buffer_.left(cr));
    buffer_.remove(0, cr + 1);
  }
}

void RawDabClient::send(const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toLatin1() + '\r';
  socket_.write(bytes);
  socket_.flush();
}

QStringList RawDabClient::replies(int count, int timeoutMs) {
  waitUntil([&] { return replies_.size() >= count; }, timeoutMs);
  QStringList out = replies_;
  replies_.clear();
  return out;
}

QStringList RawDabClient::arrivedNow() {
  // A limit of 0 only polls the socket. take() follows because Qt does not emit readyRead again
  // from inside a slot connected to it.
  socket_.waitForReadyRead(0);
  take();
  return replies_;
}

QStringList RawDabClient::exchange(const QStringList& lines, int count) {
  send(lines);
  return replies(count);
}

bool RawDabClient::logOn(const QString& service, const QString& password) {
  // Four lines draw three replies: SERVICE and PASSWORD are answered together.
  const QStringList r = exchange({QStringLiteral("RS_DLS_CLIENT"), QStringLiteral("RS_DLS_VERSION 1"),
                                  QStringLiteral("SERVICE ") + service, QStringLiteral("PASSWORD ") + password},
                                 3);
  return r == QStringList{QStringLiteral("RS_DLS_SERVER"), QStringLiteral("OK"), QStringLiteral("OK")};
}

bool RawDabClient::waitClosed(int timeoutMs) {
  return waitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, timeoutMs) ==
         WaitResult::Done;
}

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

}  // namespace kestrune::test
