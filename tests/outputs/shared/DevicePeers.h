#pragma once
// Real peers for the device link tests: a socat pty pair that the program reaches as a COM port
// through the registry mapping, and a TCP listener in a separate Python process that records
// every connection and every piece of data with the time it arrived (so that it keeps recording
// while the program holds its message loop).
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "support/Patience.h"

class QSerialPort;

namespace kestrune::test {

// socat pty,raw,echo=0 pair: the program opens `programSide()`, the test works `deviceSide()`.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  bool ok() const { return ok_; }
  QString programSide() const;
  QString deviceSide() const;
  // Maps "COM" + n to the program's side (HKEY_LOCAL_MACHINE "SOFTWARE\Kestrune\COM Ports").
  void mapAsComPort(int n) const;
  // The device side, opened raw (created on first use).
  QSerialPort& device();
  // Reads from the device side until `count` bytes have come or `timeoutMs` passed.
  QByteArray readDevice(int count, int timeoutMs = kPatienceMs);
  // Waits until output on the program's side is held (the XOff written to the device side has
  // reached the program's port): a probe byte written there no longer goes out. Probes that went
  // out before are read off the device side.
  ::testing::AssertionResult waitUntilProgramSideHeld();
  // Ends socat: the program's side then fails (an adapter pulled out).
  void kill();
  // Ends socat and starts it again on the same two names (the adapter plugged back in); true once
  // both are there.
  bool restart();

 private:
  bool start();
  QTemporaryDir dir_;
  QProcess socat_;
  std::unique_ptr<QSerialPort> device_;
  bool ok_ = false;
};

// One Python TCP listener on 127.0.0.1, on a port it binds itself (port 0).
class TcpPeer {
 public:
  // How the device ends its connections, besides when the program closes them.
  struct Behaviour {
    bool closeAfterLine = false;  // hangs up (an orderly close) after each line it has read
    int idleCloseMs = 0;          // hangs up on a connection that has been quiet this long (0 never)
    // A text it has not had before: it reads this many bytes of it (0 none) and closes with the rest
    // unread, which resets the connection; the same text again it reads whole. -1: every text whole.
    int takeOfNewText = -1;
    bool resetAfterLine = false;  // resets the connection after each line it has read whole
    bool answerLines = false;     // answers each line it has read whole with "OK" CR LF
  };
  struct Connection {
    QByteArray data;
    std::vector<std::pair<double, QByteArray>> pieces;  // (arrival in s, bytes) per receive
    bool closed = false;
  };

  TcpPeer();
  explicit TcpPeer(Behaviour behaviour);
  ~TcpPeer();
  bool ok() const { return port_ != 0; }
  quint16 port() const { return port_; }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

  // Reads what the listener reported so far (runs the message loop up to `timeoutMs` until
  // `done` holds).
  bool waitFor(const std::function<bool()>& done, int timeoutMs = kPatienceMs);
  bool waitForBytes(qsizetype total, int timeoutMs = kPatienceMs);
  const std::vector<Connection>& connections() const { return connections_; }
  // Everything received on all connections, in order.
  QByteArray allData() const;
  // Sends bytes to the program on the newest connection.
  void sendToProgram(const QByteArray& bytes);
  // The device restarts without a word: it forgets the newest connection (no close, no reset:
  // TCP_REPAIR, which needs CAP_NET_ADMIN), so its stack answers the next bytes on it with a
  // reset, without acknowledging them; the listener takes new connections as before. True once
  // the listener has it; forgetRefused() when the system did not let it.
  bool forgetNewest();
  bool forgetRefused() const { return forgetRefused_; }

 private:
  void readReports();
  QProcess python_;
  QByteArray buffer_;
  quint16 port_ = 0;
  bool forgot_ = false;
  bool forgetRefused_ = false;
  std::vector<Connection> connections_;
};

}  // namespace kestrune::test
