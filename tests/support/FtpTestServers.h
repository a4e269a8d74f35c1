#pragma once
// Real FTP servers on 127.0.0.1 for the transfer tests, started and stopped by the test:
// pyftpdlib through tests/common/ftp_test_server.py, and vsftpd (needs root to start).
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

#include "support/Patience.h"

namespace kestrune::test {

struct FtpServerOptions {
  QString watch{};                 // file below the root whose state the server logs after every command
  bool poll = false;               // a second client fetches `watch` again and again
  bool noOverwriteRename = false;  // RNTO onto an existing file is refused
  QString denyRenameTo{};          // RNTO targets matching this expression are refused
  QString denyRenameFrom{};        // renames of names matching this expression are refused
  bool noMdtm = false;             // the server does not know MDTM
  int failWritesAfter = 0;         // uploads fail (disk full) past this many bytes
  bool everyNameExists = false;    // MDTM answers for every name, also one the server has no file of
  int readLimit = 0;               // uploads are taken at this many bytes a second (0: no limit)
  QString holdRepliesUntil{};      // the replies ending a data transfer and QUIT wait until this file exists
  bool fullDisk = false;           // the upload folder is a small file system with no room left (root only)
};

class FtpTestServer {
 public:
  enum class Kind { PyFtpdLib, Vsftpd };
  explicit FtpTestServer(Kind kind = Kind::PyFtpdLib);
  ~FtpTestServer();

  // False (with a reason) when the server cannot run here.
  bool start(const FtpServerOptions& options = {});
  void stop();
  // Stops the server and starts it again on the same port and folder (pyftpdlib only).
  bool restart();
  QString whyNot() const { return why_; }

  Kind kind() const { return kind_; }
  int port() const { return port_; }
  QString host() const { return QStringLiteral("127.0.0.1"); }
  QString user() const;
  QString password() const;
  // The writable folder as the client names it ("" or "pub/"), and on disk.
  QString folder() const;
  QString localPath(const QString& remoteName) const;
  // A folder the user may not write to, as the client names it.
  QString readOnlyFolder() const;

  QStringList log() const;      // "CMD ..." lines; pyftpdlib also "STATE ..." lines
  QStringList pollLog() const;  // "POLL ..." lines
  // Waits until the server's log holds a line that starts with `prefix`.
  bool waitForLog(const QString& prefix, int timeoutMs = kPatienceMs) const;

 private:
  bool startPyFtpdLib(const FtpServerOptions& options);
  bool startVsftpd(const FtpServerOptions& options);
  bool startPoller(const QString& watch);
  bool fillUp(const QString& folder);

  Kind kind_;
  FtpServerOptions options_;
  QTemporaryDir dir_;
  QString root_;
  std::unique_ptr<QProcess> process_;
  std::unique_ptr<QProcess> poller_;
  int port_ = 0;
  QString why_;
  QString mounted_;  // the full file system below the root, unmounted at the end
};

// A bare FTP server (tests/support/ftp_refusing_server.py) that misbehaves at the upload in one
// way: "refuse-close", "refuse-open", "refuse-open-later", "refuse-close-late", "close-silent",
// "silent-stor", "silent-end" or "slow-end"; or at the
// download: "cut-426", "cut-hangup" or "cut-226" (see the script).
class RawFtpServer {
 public:
  explicit RawFtpServer(const QString& mode, double delaySeconds = 0);
  ~RawFtpServer();
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  QStringList log() const;

 private:
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

// An FTP server on 127.0.0.1, in the test's own process, that repeats the password it was sent in
// its refusal ("530 Login incorrect, password was ...").
class EchoingFtpServer {
 public:
  EchoingFtpServer();
  int port() const { return server_.serverPort(); }

 private:
  QTcpServer server_;
};

// An HTTP proxy on 127.0.0.1 that tunnels connections (CONNECT) and counts them; or, `refusing`,
// that refuses every tunnel with a status line that quotes the credentials of its
// Proxy-Authorization without their scheme ("407 Refused, token ...").
class TunnelProxy {
 public:
  explicit TunnelProxy(bool refusing = false);
  ~TunnelProxy();
  bool ok() const { return port_ > 0; }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  int tunnels() const;

 private:
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

// A port on 127.0.0.1 that nothing listened on a moment ago. Only for a peer that cannot bind
// port 0 and say which port it took (vsftpd), started again on another when it cannot bind. A
// connection meant to find no server takes a test::ClosedPort (TestSupport.h) instead.
int unusedPort();

QByteArray sha1Hex(const QByteArray& data);
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& data);

}  // namespace kestrune::test
