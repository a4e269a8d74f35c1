/*
 * Starts FTP servers and a tunnel proxy on the local machine for tests, and reads back what
 * clients sent them. Apart from the echoing server, which lives in the test's own event loop, each
 * is a child process: its port comes from a "READY <port>" line, or for vsftpd from the
 * configuration written here, and its log is a file in a temporary folder. FtpTestServer hides two
 * server kinds behind one interface; start() must succeed before its port and paths mean anything,
 * and a reason for failure is left in why_.
 */
#include "support/FtpTestServers.h"

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "support/TestSupport.h"

namespace kestrune::test {

namespace {
// The login of the pyftpdlib kind only; vsftpd is entered anonymously.
const char* kPassword = "pw-Secr3t!";
}

// The listener closes on return, so the port is free but not reserved. Another program may take it
// before the caller binds it, which is why startVsftpd() tries several times.
int unusedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

QByteArray sha1Hex(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex(); }

// A file that cannot be opened reads as empty, so a log not yet written simply has no lines.
QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
}

// Runs on signals, so it answers only while the test's event loop runs. Every login fails, and the
// refusal repeats the password: "PASS abc" is answered with "530 Login incorrect, password was
// abc".
EchoingFtpServer::EchoingFtpServer() {
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      s->write("220 echo server\r\n");
      QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
        // A command may arrive in pieces; an unfinished line stays in the socket's buffer until
        // the next readyRead.
        while (s->canReadLine()) {
          const QByteArray line = s->readLine().trimmed();
          if (line.startsWith("USER"))
            s->write("331 Password required\r\n");
          else if (line.startsWith("PASS"))
            s->write("530 Login incorrect, password was " + line.mid(5) + "\r\n");
          else
            s->write("500 What?\r\n");
        }
      });
      // deleteLater, because the socket is still emitting its own signal here.
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
  });
}

// The port is set only when the script reports it: "READY 4021" gives 4021. On a failed start the
// constructor just returns.
TunnelProxy::TunnelProxy(bool refusing) {
  QStringList args{sourceDir() + QStringLiteral("/tests/support/ftp_test_server.py"), QStringLiteral("--proxy-log"),
                   dir_.path() + QStringLiteral("/proxy.log")};
  if (refusing) args << QStringLiteral("--proxy-refuses");
  process_.start(QStringLiteral("/usr/bin/python3"), args);
  if (!process_.waitForStarted(kPatienceMs) || !process_.waitForReadyRead(kPatienceMs)) return;
  const QByteArray out = process_.readAllStandardOutput();
  if (out.startsWith("READY ")) port_ = out.mid(6).trimmed().toInt();
}

// A polite request first, then a kill after three seconds, so that the process is gone before the
// temporary folder is.
TunnelProxy::~TunnelProxy() {
  process_.terminate();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

// Counted in the script's log at each call, so the number grows as clients connect and is 0 before
// the log exists.
int TunnelProxy::tunnels() const { return int(readFile(dir_.path() + QStringLiteral("/proxy.log")).count("TUNNEL ")); }

FtpTestServer::FtpTestServer(Kind kind) : kind_(kind) {}

// The server goes first because it may hold files on the mounted file system. MNT_DETACH takes the
// mount away even if something still uses it, and this has to happen before the temporary folder's
// own clean-up, which runs after this body.
FtpTestServer::~FtpTestServer() {
  stop();
  if (!mounted_.isEmpty()) umount2(QFile::encodeName(mounted_).constData(), MNT_DETACH);
}

RawFtpServer::RawFtpServer(const QString& mode, double delaySeconds) {
  process_.start(QStringLiteral("/usr/bin/python3"),
                 {sourceDir() + QStringLiteral("/tests/support/ftp_refusing_server.py"), QStringLiteral("--mode"), mode,
                  QStringLiteral("--delay"), QString::number(delaySeconds), QStringLiteral("--log"),
                  dir_.path() + QStringLiteral("/server.log")});
  if (!process_.waitForStarted(kPatienceMs) || !process_.waitForReadyRead(kPatienceMs)) return;
  const QByteArray out = process_.readAllStandardOutput();
  if (out.startsWith("READY ")) port_ = out.mid(6).trimmed().toInt();
}

RawFtpServer::~RawFtpServer() {
  process_.terminate();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

QStringList RawFtpServer::log() const {
  return QString::fromUtf8(readFile(dir_.path() + QStringLiteral("/server.log"))).split('\n', Qt::SkipEmptyParts);
}

// Can be called at any time, also twice or before a start. The poller ends before the server it
// talks to. The port, the options and the files stay, which restart() relies on.
void FtpTestServer::stop() {
  for (auto* p : {poller_.get(), process_.get()}) {
    if (p && p->state() != QProcess::NotRunning) {
      p->terminate();
      if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }
  poller_.reset();
  process_.reset();
}

QString FtpTestServer::user() const {
  return kind_ == Kind::Vsftpd ? QStringLiteral("anonymous") : QStringLiteral("tester");
}
QString FtpTestServer::password() const { return kind_ == Kind::Vsftpd ? QString() : QString::fromLatin1(kPassword); }
QString FtpTestServer::folder() const { return kind_ == Kind::Vsftpd ? QStringLiteral("pub/") : QString(); }
QString FtpTestServer::readOnlyFolder() const {
  return kind_ == Kind::Vsftpd ? QStringLiteral("ro/") : QStringLiteral("readonly/");
}
// Names are relative to the server's root, which is known only once a start has set it.
QString FtpTestServer::localPath(const QString& remoteName) const { return root_ + QLatin1Char('/') + remoteName; }

bool FtpTestServer::start(const FtpServerOptions& options) {
  if (!dir_.isValid()) {
    why_ = QStringLiteral("no temporary folder");
    return false;
  }
  // Kept so that restart() can bring the server back with the same behaviour.
  options_ = options;
  return kind_ == Kind::Vsftpd ? startVsftpd(options) : startPyFtpdLib(options);
}

// Only the pyftpdlib kind comes back; for vsftpd this stops the server and returns false. Twenty
// tries with pauses of 100 ms give the old port time to come free.
bool FtpTestServer::restart() {
  stop();
  if (kind_ != Kind::PyFtpdLib) return false;
  // The same port again: it may take a moment before it can be bound once more.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (startPyFtpdLib(options_)) return true;
    // Clears away the failed process before the next try.
    stop();
    QThread::msleep(100);
  }
  return false;
}

// Needs root. The mount covers whatever the folder held before, so it has to come before the
// folder is put to use. A second call, as from restart(), finds the mount in place and keeps it.
bool FtpTestServer::fillUp(const QString& folder) {
  // A file system of a few pages, filled to the last byte: a file can still be made, but
  // nothing written into it.
  if (!mounted_.isEmpty()) return true;
  if (geteuid() != 0 || mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0) {
    why_ = QStringLiteral("cannot mount a small file system here");
    return false;
  }
  mounted_ = folder;
  QFile filler(folder + QStringLiteral("/filler"));
  if (filler.open(QIODevice::WriteOnly)) {
    const QByteArray block(4096, 'x');
    // The flush makes each block reach the file system at once; without it QFile's buffer could
    // hide that the disk is full. 64 KiB hold at most 16 blocks of 4096 bytes, so the loop ends
    // soon.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  return true;
}

bool FtpTestServer::startPyFtpdLib(const FtpServerOptions& options) {
  root_ = dir_.path() + QStringLiteral("/root");
  QDir().mkpath(root_);
  if (options.fullDisk && !fillUp(root_)) return false;
  QStringList args{sourceDir() + QStringLiteral("/tests/support/ftp_test_server.py"),
                   QStringLiteral("--root"),
                   root_,
                   QStringLiteral("--user"),
                   user(),
                   QStringLiteral("--password"),
                   password(),
                   QStringLiteral("--log"),
                   dir_.path() + QStringLiteral("/server.log")};
  if (!options.watch.isEmpty()) args << QStringLiteral("--watch") << options.watch;
  if (options.poll) args << QStringLiteral("--poll-log") << dir_.path() + QStringLiteral("/poll.log");
  if (options.noOverwriteRename) args << QStringLiteral("--no-overwrite-rename");
  if (!options.denyRenameTo.isEmpty()) args << QStringLiteral("--deny-rename-to") << options.denyRenameTo;
  if (!options.denyRenameFrom.isEmpty()) args << QStringLiteral("--deny-rename-from") << options.denyRenameFrom;
  // Known from an earlier successful start, so a restart asks for the port that clients already
  // use.
  if (port_ > 0) args << QStringLiteral("--port") << QString::number(port_);
  if (options.failWritesAfter > 0)
    args << QStringLiteral("--fail-writes-after") << QString::number(options.failWritesAfter);
  if (options.noMdtm) args << QStringLiteral("--no-mdtm");
  if (options.everyNameExists) args << QStringLiteral("--every-name-exists");
  if (options.readLimit > 0) args << QStringLiteral("--read-limit") << QString::number(options.readLimit);
  if (!options.holdRepliesUntil.isEmpty()) args << QStringLiteral("--hold-replies-until") << options.holdRepliesUntil;
  process_ = std::make_unique<QProcess>();
  // Standard output carries the READY line; errors stay apart so that they cannot garble it and
  // can be quoted in why_.
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->start(QStringLiteral("/usr/bin/python3"), args);
  if (!process_->waitForStarted(kPatienceMs)) {
    why_ = QStringLiteral("python3 did not start");
    return false;
  }
  QByteArray out;
  QElapsedTimer t;
  t.start();
  // The line may come in parts, so output is gathered until its newline. Waiting in slices of 200
  // ms lets a script that died end the loop early instead of using up the whole deadline.
  while (!out.contains('\n') && t.elapsed() < kPatienceMs) {
    process_->waitForReadyRead(200);
    out += process_->readAllStandardOutput();
    if (process_->state() == QProcess::NotRunning) break;
  }
  if (!out.startsWith("READY ")) {
    why_ = QStringLiteral("pyftpdlib did not start: ") + QString::fromUtf8(process_->readAllStandardError());
    return false;
  }
  port_ = out.mid(6).trimmed().toInt();
  return port_ > 0;
}

bool FtpTestServer::startVsftpd(const FtpServerOptions& options) {
  if (geteuid() != 0) {
    why_ = QStringLiteral("vsftpd needs root to start");
    return false;
  }
  if (!QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
    why_ = QStringLiteral("vsftpd is not installed");
    return false;
  }
  // The uploads are made under this account, so its ids are needed for the chown below.
  const passwd* ftp = getpwnam("ftp");
  if (!ftp) {
    why_ = QStringLiteral("no ftp user");
    return false;
  }
  // The anonymous root must not be writable; "pub" belongs to the ftp user, "ro" does not.
  const QString anonRoot = dir_.path() + QStringLiteral("/anon");
  root_ = anonRoot;
  const QString empty = dir_.path() + QStringLiteral("/empty");
  QDir().mkpath(anonRoot + QStringLiteral("/pub"));
  QDir().mkpath(anonRoot + QStringLiteral("/ro"));
  QDir().mkpath(empty);
  const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                   QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
  // QTemporaryDir makes its folder accessible to the owner alone; the ftp user must be able to
  // pass through it to reach the anonymous root.
  QFile::setPermissions(dir_.path(), all);
  QFile::setPermissions(anonRoot, all);
  QFile::setPermissions(empty, all);
  // Before the chown, because the mount puts a new root directory over "pub": ownership given
  // earlier would be hidden beneath it.
  if (options.fullDisk && !fillUp(anonRoot + QStringLiteral("/pub"))) return false;
  if (chown(QFile::encodeName(anonRoot + QStringLiteral("/pub")).constData(), ftp->pw_uid, ftp->pw_gid) != 0) {
    why_ = QStringLiteral("cannot hand the upload folder to the ftp user");
    return false;
  }
  // vsftpd takes its port from its configuration: a port the kernel had free a moment ago, and
  // another one when some other program took it meanwhile. The banner tells our server from
  // whatever else may answer on that port.
  const QByteArray banner = "kestrune test server " + QByteArray::number(QRandomGenerator::global()->generate());
  const QString conf = dir_.path() + QStringLiteral("/vsftpd.conf");
  const QString protocolLog = dir_.path() + QStringLiteral("/vsftpd.log");
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = unusedPort();
    QByteArray text;
    text += "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" + QByteArray::number(port_) + "\n";
    // background=NO keeps vsftpd the direct child of process_, so that stop() can end it.
    text += "background=NO\nanonymous_enable=YES\nlocal_enable=NO\nanon_root=" + anonRoot.toUtf8() + "\n";
    text += "no_anon_password=YES\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n";
    text += "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_umask=022\n";
    text += "secure_chroot_dir=" + empty.toUtf8() + "\nftp_username=ftp\nconnect_from_port_20=NO\n";
    text += "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nsyslog_enable=NO\n";
    // Every command to a log of its own, so that a test sees what the client really sent.
    text += "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\nvsftpd_log_file=" + protocolLog.toUtf8() +
            "\n";
    text += "ftpd_banner=" + banner + "\n";
    text += "pasv_enable=YES\nport_enable=YES\nmax_per_ip=0\nmax_clients=0\n";
    writeFile(conf, text);
    process_ = std::make_unique<QProcess>();
    process_->start(QStringLiteral("/usr/sbin/vsftpd"), {conf});
    if (!process_->waitForStarted(kPatienceMs)) {
      why_ = QStringLiteral("vsftpd did not start");
      return false;
    }
    QElapsedTimer t;
    t.start();
    bool up = false;
    while (!up && t.elapsed() < 5000 && process_->state() == QProcess::Running) {
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, quint16(port_));
      // A connection alone proves little: the greeting must arrive and contain this run's banner.
      up = probe.waitForConnected(200) && probe.waitForReadyRead(1000) && probe.readAll().contains(banner);
      if (!up) QThread::msleep(50);
    }
    if (up) break;
    why_ = QStringLiteral("vsftpd did not answer: ") + QString::fromUtf8(process_->readAll());
    // Also resets process_, so that after five failed attempts it is null, which the check behind
    // the loop takes as failure.
    stop();
  }
  if (!process_) return false;
  // The pyftpdlib script polls by itself when given --poll-log; vsftpd needs a second process for
  // it.
  if (options.poll && !options.watch.isEmpty()) return startPoller(options.watch);
  return true;
}

// Logs in to the running server as a client of its own, so port_ must be set already. An empty
// password is replaced by "guest". The first output of the script counts as the sign that it is
// running.
bool FtpTestServer::startPoller(const QString& watch) {
  poller_ = std::make_unique<QProcess>();
  poller_->start(QStringLiteral("/usr/bin/python3"),
                 {sourceDir() + QStringLiteral("/tests/support/ftp_test_server.py"), QStringLiteral("--poll-port"),
                  QString::number(port_), QStringLiteral("--user"), user(), QStringLiteral("--password"),
                  password().isEmpty() ? QStringLiteral("guest") : password(), QStringLiteral("--watch"), watch,
                  QStringLiteral("--poll-log"), dir_.path() + QStringLiteral("/poll.log")});
  return poller_->waitForStarted(kPatienceMs) && poller_->waitForReadyRead(kPatienceMs);
}

// Brings vsftpd's log into "CMD ..." lines: the sample line below becomes "CMD PORT
// 127,0,0,1,156,65". Lines that record no command are left out. The other kind's log is returned
// as its script wrote it.
QStringList FtpTestServer::log() const {
  if (kind_ == Kind::Vsftpd) {
    // vsftpd: ... FTP command: Client "127.0.0.1", "PORT 127,0,0,1,156,65"
    QStringList commands;
    const QString marker = QStringLiteral("FTP command: Client ");
    for (const QString& line : QString::fromUtf8(readFile(dir_.path() + QStringLiteral("/vsftpd.log"))).split('\n')) {
      const qsizetype at = line.indexOf(marker);
      if (at < 0) continue;
      const qsizetype open = line.indexOf(QStringLiteral(", \""), at);
      if (open < 0) continue;
      // Skips the comma, the space and the opening quote.
      QString command = line.mid(open + 3);
      if (command.endsWith(QLatin1Char('"'))) command.chop(1);
      commands << QStringLiteral("CMD ") + command;
    }
    return commands;
  }
  return QString::fromUtf8(readFile(dir_.path() + QStringLiteral("/server.log")))
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FtpTestServer::pollLog() const {
  return QString::fromUtf8(readFile(dir_.path() + QStringLiteral("/poll.log")))
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads the whole log anew each time, so a line written before the call counts too. The log is
// checked at least once, even with a time-out of 0. The sleep does not run the event loop: a
// client that depends on this thread's events makes no progress meanwhile.
bool FtpTestServer::waitForLog(const QString& prefix, int timeoutMs) const {
  QElapsedTimer t;
  t.start();
  do {
    for (const QString& line : log())
      if (line.startsWith(prefix)) return true;
    QThread::msleep(20);
  } while (t.elapsed() < timeoutMs);
  return false;
}

}  // namespace kestrune::test
