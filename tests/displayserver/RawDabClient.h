#pragma once
// A DAB link client at the byte level for tests: sends raw lines and collects the CR-ended
// replies, so a test sees exactly what the server answers.
#include <QByteArray>
#include <QStringList>
#include <QTcpSocket>

#include "support/Patience.h"

namespace kestrune::test {

class RawDabClient {
 public:
  // Connects to 127.0.0.1:port; connected() tells whether that worked within the time limit.
  explicit RawDabClient(quint16 port, int timeoutMs = kPatienceMs);
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  // Sends each line followed by a CR, all in one piece.
  void send(const QStringList& lines);
  // Waits until `count` replies have arrived (or the time limit passed) and returns them all.
  QStringList replies(int count, int timeoutMs = kPatienceMs);
  // The replies that have reached this end so far, taken without running the event loop (so also
  // from inside the server's own handlers); they stay for replies().
  QStringList arrivedNow();
  // Sends the lines and returns the `count` replies that follow them.
  QStringList exchange(const QStringList& lines, int count);
  // Greeting, version and logon; true when the logon was answered "OK".
  bool logOn(const QString& service, const QString& password);
  bool waitClosed(int timeoutMs = kPatienceMs);

 private:
  void take();
  QTcpSocket socket_;
  QByteArray buffer_;
  QStringList replies_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freePort();

}  // namespace kestrune::test
