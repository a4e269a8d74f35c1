/*
 * Runs the servers that the web output tests talk to as separate processes: a recording Python
 * server, a squid proxy, and icecast2 with a stream source feeding it. Starting one writes its
 * arguments or configuration, launches it, and waits for a sign that it is ready; on failure the
 * reason is left in why_. What a server saw is read afresh on every call, from a log in its
 * temporary folder or from its status page, and the wait methods poll those readers until a
 * condition holds or the time is up. The destructors stop the processes, and the small recording
 * callback keeps the status texts an output reports.
 */
#include "outputs/shared/WebTestPeers.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include "outputs/shared/cHttpRequest.h"
#include "platform/EventWait.h"
#include "service/iKIVOutput.h"
#include "support/TestSupport.h"

namespace kestrune::test {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QString script(const char* name) {
  return sourceDir() + QStringLiteral("/tests/outputs/shared/") + QLatin1String(name);
}

// A port that nothing listened on a moment ago, for servers that must be given one.
int freshPort() {
  // Port 0 lets the system choose. The port is free again as soon as s is destroyed on return, so
  // it is a likely port and not a reserved one.
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// Asks the process to end, kills it if it has not done so within three seconds, and clears the
// pointer. A null pointer or a process that has already ended is fine, so stopping twice does no
// harm.
void stopProcess(std::unique_ptr<QProcess>& p) {
  if (p && p->state() != QProcess::NotRunning) {
    p->terminate();
    if (!p->waitForFinished(3000)) {
      p->kill();
      p->waitForFinished(3000);
    }
  }
  p.reset();
}

// The first line the process prints, within the time limit.
QByteArray firstLine(QProcess& p, int timeoutMs) {
  QByteArray out;
  QElapsedTimer t;
  t.start();
  // Waiting in slices of 100 ms lets the loop notice both the time limit and a process that has
  // ended.
  while (!out.contains('\n') && t.elapsed() < timeoutMs) {
    p.waitForReadyRead(100);
    out += p.readAllStandardOutput();
    if (p.state() == QProcess::NotRunning) {
      // Output may have arrived between the read above and the end of the process; this last read
      // collects it, so that a message printed just before a failure is not lost.
      out += p.readAllStandardOutput();
      break;
    }
  }
  // What was gathered is returned even without a newline, and is empty when nothing came. The
  // callers look for READY in it to tell success from failure.
  return out.trimmed();
}

}  // namespace

// The first header of that name, whatever its case. An absent header and one with an empty value
// both look empty here; headerCount tells them apart.
QString RecordedRequest::header(const QString& name) const {
  for (const auto& [n, v] : headers)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// The headers are kept as a list, so one that was sent twice counts as 2. Each comparison adds 0
// or 1.
int RecordedRequest::headerCount(const QString& name) const {
  int count = 0;
  for (const auto& h : headers) count += h.first.compare(name, Qt::CaseInsensitive) == 0;
  return count;
}

RecordingServer::~RecordingServer() { stop(); }

void RecordingServer::stop() { stopProcess(process_); }

bool RecordingServer::start(const PeerOptions& options) {
  // Kept because launch builds the command line from them, also when restart calls it later.
  options_ = options;
  if (!dir_.isValid()) {
    why_ = QStringLiteral("no temporary folder");
    return false;
  }
  // A certificate is made when the options bring none. The host goes into it as an IP entry of
  // subjectAltName, where clients look for the name they connect to, so it must be an address and
  // not a host name. The key is left without a passphrase, as nobody is there to type one.
  if (options.https && options.certificateFile.isEmpty()) {
    QProcess openssl;
    openssl.start(
        QStringLiteral("/usr/bin/openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir_.filePath(QStringLiteral("key.pem")),
         QStringLiteral("-out"), dir_.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + options.host, QStringLiteral("-addext"),
         QStringLiteral("subjectAltName=IP:") + options.host});
    // The wait also fails when openssl could not be started, so a missing program ends up here as
    // well.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
      why_ = QStringLiteral("openssl could not make a certificate");
      return false;
    }
  }
  return launch(options.port);
}

bool RecordingServer::restart() {
  stop();
  // The old port comes first, so that addresses already handed out keep working. If that launch
  // fails, port 0 leaves the choice open, and port_ then holds another number: callers have to
  // read the port again after a restart. The certificate made by start is used again.
  return launch(port_) || launch(0);
}

// Does not stop a server that is already running; restart does that before it calls this. The port
// may be 0, because the number that counts is the one the server reports.
bool RecordingServer::launch(int port) {
  QStringList args{script("web_test_server.py"),
                   QStringLiteral("--mode"),
                   options_.mode,
                   QStringLiteral("--port"),
                   QString::number(port),
                   QStringLiteral("--log"),
                   dir_.filePath(QStringLiteral("requests.log")),
                   QStringLiteral("--status"),
                   QString::number(options_.status),
                   QStringLiteral("--content-type"),
                   options_.contentType,
                   QStringLiteral("--body"),
                   options_.body,
                   QStringLiteral("--delay"),
                   QString::number(options_.delay)};
  if (options_.echo) args << QStringLiteral("--echo");
  if (options_.echoHeaders) args << QStringLiteral("--echo-headers");
  if (options_.echoToken) args << QStringLiteral("--echo-token");
  if (options_.bodySize > 0) args << QStringLiteral("--body-size") << QString::number(options_.bodySize);
  if (options_.endless) args << QStringLiteral("--endless");
  if (options_.chunked) args << QStringLiteral("--chunked");
  // Without a location the redirect status is not passed on either, so setting it alone has no
  // effect.
  if (!options_.location.isEmpty())
    args << QStringLiteral("--redirect-status") << QString::number(options_.redirectStatus)
         << QStringLiteral("--location") << options_.location;
  if (!options_.digest.isEmpty())
    args << QStringLiteral("--digest") << options_.digest << QStringLiteral("--digest-algorithm")
         << options_.digestAlgorithm;
  // Tested for null and not for empty, so that a test can demand an empty password: a null string
  // leaves the option out, an empty one is passed on.
  if (!options_.password.isNull()) args << QStringLiteral("--password") << options_.password;
  if (options_.close) args << QStringLiteral("--close");
  if (options_.icy) args << QStringLiteral("--icy");
  args << QStringLiteral("--host") << options_.host;
  for (const QString& line : options_.rawHeaders) args << QStringLiteral("--header") << line;
  // A certificate from the options is used with the key file from the options; otherwise the pair
  // that start made in the temporary folder is taken.
  if (options_.https && !options_.certificateFile.isEmpty())
    args << QStringLiteral("--cert") << options_.certificateFile << QStringLiteral("--key") << options_.keyFile;
  else if (options_.https)
    args << QStringLiteral("--cert") << dir_.filePath(QStringLiteral("cert.pem")) << QStringLiteral("--key")
         << dir_.filePath(QStringLiteral("key.pem"));
  process_ = std::make_unique<QProcess>();
  process_->start(kPython, args);
  if (!process_->waitForStarted(kPatienceMs)) {
    why_ = QStringLiteral("python3 did not start");
    return false;
  }
  const QByteArray line = firstLine(*process_, kPatienceMs);
  if (!line.startsWith("READY ")) {
    // The error output is added because a Python failure explains itself there and not on the line
    // that was read.
    why_ = QStringLiteral("the test server did not start: ") + QString::fromUtf8(line) +
           QString::fromUtf8(process_->readAllStandardError());
    stop();
    return false;
  }
  // The port follows the six characters of "READY ": from "READY 40123" this takes 40123. Anything
  // that is not a number gives 0 and counts as a failure below.
  port_ = line.mid(6).toInt();
  return port_ > 0;
}

// The certificate that start made, for a client that is to trust this server. Empty when none was
// made, as when the options named their own file.
QByteArray RecordingServer::certificate() const {
  QFile f(dir_.filePath(QStringLiteral("cert.pem")));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<RecordedRequest> RecordingServer::requests() const {
  QList<RecordedRequest> out;
  QFile f(dir_.filePath(QStringLiteral("requests.log")));
  if (!f.open(QIODevice::ReadOnly)) return out;
  // The log holds one JSON object on each line and is parsed from the beginning on every call, so
  // the result covers all requests in it, in the order of the log.
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    // Skips the empty piece after the last newline, and also a line the server has written only in
    // part: that does not parse yet, and a later call picks it up.
    if (o.isEmpty()) continue;
    RecordedRequest r;
    r.time = o.value(QStringLiteral("time")).toDouble();
    r.method = o.value(QStringLiteral("method")).toString();
    r.target = o.value(QStringLiteral("target")).toString();
    for (const QJsonValue& h : o.value(QStringLiteral("headers")).toArray())
      r.headers.append({h.toArray().at(0).toString(), h.toArray().at(1).toString()});
    // toLatin1 makes one byte of each character up to U+00FF, so a logged U+00E9 comes back as the
    // single byte E9; toUtf8 would make two bytes of it.
    r.body = o.value(QStringLiteral("body")).toString().toLatin1();
    r.clientPort = o.value(QStringLiteral("peer")).toInt();
    out << r;
  }
  return out;
}

bool RecordingServer::waitForRequests(int count, int timeoutMs) const {
  // Counts all requests in the log, not those since the call: to wait for one more, pass the
  // present number plus one.
  return waitUntil([&] { return requests().size() >= count; }, timeoutMs) == WaitResult::Done;
}

int RecordingServer::countTarget(const QString& target) const {
  int count = 0;
  for (const RecordedRequest& r : requests()) count += r.target == target;
  return count;
}

bool RecordingServer::waitForTarget(const QString& target, int timeoutMs) const {
  return waitUntil([&] { return countTarget(target) > 0; }, timeoutMs) == WaitResult::Done;
}

SquidProxy::~SquidProxy() { stop(); }

void SquidProxy::stop() { stopProcess(process_); }

bool SquidProxy::start(const SquidOptions& options) {
  const QString squid = QStringLiteral("/usr/sbin/squid");
  QFile stock(QStringLiteral("/etc/squid/squid.conf"));
  if (!QFile::exists(squid) || !stock.open(QIODevice::ReadOnly)) {
    why_ = QStringLiteral("squid is not installed");
    return false;
  }
  if (!dir_.isValid()) {
    why_ = QStringLiteral("no temporary folder");
    return false;
  }
  // Squid drops to its own user: its folders must be its.
  const passwd* user = getpwnam("proxy");
  // Only root can give the folder away. Without root, squid runs as the user of the test, who owns
  // the folder already.
  if (geteuid() == 0 && user) ::chown(dir_.path().toLocal8Bit().constData(), user->pw_uid, user->pw_gid);
  // The stock rules as they stand; only where it listens, where it writes and how it ends are
  // the test's.
  QByteArray conf;
  for (const QByteArray& line : stock.readAll().split('\n')) {
    // The stock port line has to go, or squid would listen there as well; the folder for core
    // dumps is set again further down.
    if (line.startsWith("http_port ") || line.startsWith("coredump_dir ")) continue;
    conf += line + '\n';
    // Squid adds up acl lines of the same name, so this widens SSL_ports to every port. The stock
    // rules refuse tunnels to ports outside that list, and test servers listen on arbitrary ones.
    // Standing next to the stock line, it comes before the rules that use the list.
    if (options.tunnelAnyPort && line.startsWith("acl SSL_ports port ")) conf += "acl SSL_ports port 1-65535\n";
  }
  const QByteArray dir = dir_.path().toLocal8Bit();
  // Squid is given a number in its configuration, so the port is chosen before the file is
  // written, and the IPv4 and IPv6 lines share it.
  const QByteArray port = QByteArray::number(freshPort());
  conf += "http_port 127.0.0.1:" + port + "\n";
  if (options.alsoOnIpv6) conf += "http_port [::1]:" + port + "\n";
  conf += "pid_filename " + dir + "/squid.pid\n";
  conf += "access_log stdio:" + dir + "/access.log\n";
  conf += "cache_log " + dir + "/cache.log\n";
  conf += "cache_store_log none\ncoredump_dir " + dir + "\n";
  // With no grace period for open connections, squid ends promptly when stopProcess asks it to.
  conf += "pinger_enable off\nshutdown_lifetime 0 seconds\n";
  QFile file(dir_.filePath(QStringLiteral("squid.conf")));
  if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size()) {
    why_ = QStringLiteral("no configuration file");
    return false;
  }
  // Closing writes out what is still buffered, so squid finds the whole file.
  file.close();
  port_ = port.toInt();
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  // -N keeps squid in the foreground as a single process, so that the state of process_ and the
  // signals sent to it are those of squid itself.
  process_->start(squid, {QStringLiteral("-N"), QStringLiteral("-f"), file.fileName()});
  if (!process_->waitForStarted(kPatienceMs)) {
    why_ = QStringLiteral("squid did not start");
    return false;
  }
  QFile log(dir_.filePath(QStringLiteral("cache.log")));
  const bool up = waitUntil(
                      [&] {
                        // Ends the wait early when squid has died; the state is checked again
                        // after the wait, so this does not pass for success.
                        if (process_->state() == QProcess::NotRunning) return true;
                        // The log does not exist until squid creates it, so opening it is tried
                        // again at each poll.
                        if (!log.isOpen() && !log.open(QIODevice::ReadOnly)) return false;
                        log.seek(0);
                        // Squid writes this line once for each address it listens on: two are
                        // needed with IPv6, one without. Counting less would let a test connect
                        // before the second address is open.
                        return log.readAll().count("Accepting HTTP Socket connections") >= (options.alsoOnIpv6 ? 2 : 1);
                      },
                      kPatienceMs) == WaitResult::Done &&
                  process_->state() == QProcess::Running;
  if (!up) {
    log.seek(0);
    why_ = QStringLiteral("squid did not come up: ") + QString::fromLocal8Bit(process_->readAll() + log.readAll());
    stop();
    return false;
  }
  return true;
}

QStringList SquidProxy::accessLog() const {
  QFile f(dir_.filePath(QStringLiteral("access.log")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool SquidProxy::waitForLog(const QString& part, int timeoutMs) const {
  // Searches the whole log from its start, so a line left by an earlier request satisfies the wait
  // too.
  return waitUntil([&] { return accessLog().join(QLatin1Char('\n')).contains(part); }, timeoutMs) == WaitResult::Done;
}

IcecastServer::~IcecastServer() { stop(); }

void IcecastServer::stop() {
  // The source goes first, as it is a client of the server.
  stopProcess(source_);
  stopProcess(server_);
}

bool IcecastServer::start(const QString& sourcePassword, const QString& mount, const QString& mountCharset) {
  mount_ = mount;
  mountCharset_ = mountCharset;
  if (!QFile::exists(QStringLiteral("/usr/bin/icecast2"))) {
    why_ = QStringLiteral("icecast2 is not installed");
    return false;
  }
  if (!dir_.isValid()) {
    why_ = QStringLiteral("no temporary folder");
    return false;
  }
  // icecast2 refuses to run as root; it then runs as Debian's icecast2 user and writes its logs here.
  QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7777));
  // A port from freshPort may be taken by the time icecast2 binds it, so each attempt gets a new
  // one. After three failures why_ holds the reason of the last.
  for (int attempt = 0; attempt < 3; ++attempt)
    if (launch(freshPort(), sourcePassword)) return true;
  return false;
}

bool IcecastServer::launch(int port, const QString& password) {
  // Clears away what a failed attempt left running.
  stop();
  port_ = port;
  const QString d = dir_.path();
  // Password, mount and charset are escaped, so that a character such as an ampersand does not
  // break the XML; the source below gets the password as it is. The mount section is written only
  // when a charset was given.
  const QByteArray conf =
      "<icecast><location>test</location><admin>test@localhost</admin>"
      "<limits><clients>20</clients><sources>2</sources><source-timeout>10</source-timeout></limits>"
      "<authentication><source-password>" +
      password.toHtmlEscaped().toUtf8() + "</source-password><admin-user>admin</admin-user><admin-password>admin-" +
      QByteArray::number(port) +
      "</admin-password></authentication><hostname>127.0.0.1</hostname>"
      "<listen-socket><port>" +
      QByteArray::number(port) +
      "</port><bind-address>127.0.0.1</bind-address></listen-socket>"
      "<paths><basedir>" +
      d.toUtf8() + "</basedir><logdir>" + d.toUtf8() +
      "</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>"
      "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>" +
      (mountCharset_.isEmpty() ? QByteArray()
                               : "<mount><mount-name>" + mount_.toHtmlEscaped().toUtf8() + "</mount-name><charset>" +
                                     mountCharset_.toHtmlEscaped().toUtf8() + "</charset></mount>") +
      "</icecast>";
  const QString confPath = dir_.filePath(QStringLiteral("icecast.xml"));
  QFile f(confPath);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    why_ = QStringLiteral("cannot write the icecast configuration");
    return false;
  }
  f.write(conf);
  f.close();
  // Others may read the file because the server opens it after the change of user below, when it
  // is no longer the owner.
  QFile::setPermissions(
      confPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

  server_ = std::make_unique<QProcess>();
  server_->setProcessChannelMode(QProcess::MergedChannels);
  if (geteuid() == 0) {
    const passwd* user = getpwnam("icecast2");
    if (!user) {
      why_ = QStringLiteral("icecast2 refuses root and there is no icecast2 user");
      return false;
    }
    // Copied out of the record, which belongs to the C library and may be overwritten by the next
    // lookup; the child then needs no lookup of its own.
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    server_->setChildProcessModifier([uid, gid] {
      // The order matters: after setuid the process is no longer root and could change neither its
      // groups nor its group id. _exit leaves the forked child at once, without running the exit
      // handlers it inherited from the test program.
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
    });
  }
  server_->start(QStringLiteral("/usr/bin/icecast2"), {QStringLiteral("-c"), confPath});
  if (!server_->waitForStarted(kPatienceMs)) {
    why_ = QStringLiteral("icecast2 did not start");
    return false;
  }
  // Up once the status page answers.
  if (waitUntil([&] { return server_->state() != QProcess::Running || !statusJson().isEmpty(); }, kPatienceMs) !=
          WaitResult::Done ||
      server_->state() != QProcess::Running) {
    why_ = QStringLiteral("icecast2 did not come up on port %1: ").arg(port) + QString::fromUtf8(server_->readAll());
    stopProcess(server_);
    return false;
  }
  // Icecast lists a mount while a source feeds it, so this process has to keep running for as long
  // as titles are to be read.
  source_ = std::make_unique<QProcess>();
  source_->start(kPython, {script("icecast_source.py"), QStringLiteral("--port"), QString::number(port),
                           QStringLiteral("--mount"), mount_, QStringLiteral("--password"), password});
  const QByteArray line = source_->waitForStarted(kPatienceMs) ? firstLine(*source_, kPatienceMs) : QByteArray();
  if (line != "READY") {
    why_ = QStringLiteral("the stream source was not accepted: ") + QString::fromUtf8(line);
    stop();
    return false;
  }
  // The mount is listed once the server has taken the first data.
  const bool listed =
      waitUntil([&] { return statusJson().contains(mount_.toUtf8() + "\""); }, kPatienceMs) == WaitResult::Done;
  // A false from here leaves both processes running; the next launch or the destructor stops them.
  if (!listed) why_ = QStringLiteral("the mount point never appeared");
  return listed;
}

QByteArray IcecastServer::statusJson() const {
  // Read with the program's own request object, the one HTTP client there is.
  cHttpRequest request;
  QByteArray body;
  bool ok = false, ended = false;
  // The handlers are connected before the request is sent, so no part of the reply is missed; the
  // body may arrive in several pieces and is put together here.
  QObject::connect(&request, &cHttpRequest::OnResponseDataAvailable, [&](const QByteArray& data) { body += data; });
  QObject::connect(&request, &cHttpRequest::OnResponseFinished, [&] { ended = ok = request.Status() == 200; });
  QObject::connect(&request, &cHttpRequest::OnError, [&](qint32, const QString&) { ended = true; });
  if (request.Open(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/status-json.xsl").arg(port_)) ||
      request.Send())
    return {};
  waitUntil([&] { return ended; }, kPatienceMs);
  // The body counts only with status 200. Callers take an empty result as "not ready yet", so an
  // error page must not look like a status.
  return ok ? body : QByteArray();
}

QString IcecastServer::title() const {
  // An empty or broken reply needs no check of its own: each step of this chain then gives an
  // empty value, and the title comes out empty.
  const QJsonValue source = QJsonDocument::fromJson(statusJson())
                                .object()
                                .value(QStringLiteral("icestats"))
                                .toObject()
                                .value(QStringLiteral("source"));
  // The address in listenurl starts with host and port, so the mount is compared with its end. A
  // source that has no title yet gives an empty string.
  auto titleOf = [&](const QJsonObject& s) {
    return s.value(QStringLiteral("listenurl")).toString().endsWith(mount_)
               ? s.value(QStringLiteral("title")).toString()
               : QString();
  };
  // Icecast writes a single source as an object and several as an array, so both forms are
  // handled.
  if (source.isArray()) {
    for (const QJsonValue& s : source.toArray())
      if (const QString t = titleOf(s.toObject()); !t.isEmpty()) return t;
    return {};
  }
  return titleOf(source.toObject());
}

bool IcecastServer::waitForTitle(const QString& wanted, int timeoutMs) const {
  // The whole title must match. An empty wanted title matches at once when the server does not
  // answer, since title() is empty then too.
  return waitUntil([&] { return title() == wanted; }, timeoutMs, nullptr, 200) == WaitResult::Done;
}

void RecordingCallback::UpdateStatusDisplay(iKIVOutput* output) {
  // GetStatusString returns the text and sets the colour through its argument. Both are stored as
  // they are at the moment of the report, so a later change of status shows up as a further entry.
  qint32 colour = 0;
  const QString text = output->GetStatusString(colour);
  reports.append({text, colour});
}

bool RecordingCallback::waitForReports(int count, int timeoutMs) const {
  return waitUntil([&] { return reports.size() >= count; }, timeoutMs) == WaitResult::Done;
}

}  // namespace kestrune::test
