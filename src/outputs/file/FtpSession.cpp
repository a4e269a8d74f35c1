#include "outputs/file/FtpSession.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "common/DebugLog.h"
#include "common/Secrets.h"
#include "outputs/shared/ProxyFailure.h"
#include "platform/CodePage.h"
#include "platform/EventWait.h"

namespace kestrune::wininet::detail {

namespace {

thread_local quint32 t_lastError = 0;
thread_local QString t_lastResponse;
thread_local bool t_lastAtProxy = false;

// Uploads hand blocks to curl through a buffer of this size; a write waits while it is fuller.
constexpr qint64 kUploadBufferLimit = 64 * 1024;
// The protocol trace is finer than the program's own detail level (10), so that the traces of
// the callers read as before; debug mode -1 (every line) or 20 shows it.
constexpr int kTraceLevel = 20;
// How long a server that gave up on an upload has to say why once the data connection is gone.
constexpr int kRefusalWaitMs = 5 * 1000;
// How long the connection and the server's greeting may take: curl counts the greeting as part
// of connecting, so a silent server is given up on after this or the reply limit, the shorter.
int g_greetingLimitSeconds = kDefaultGreetingTimeLimit;

quint32 errorOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return error::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return error::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return error::Timeout;
    case CURLE_LOGIN_DENIED:
      return error::LoginFailure;
    case CURLE_ABORTED_BY_CALLBACK:
      return error::OperationCancelled;
    case CURLE_URL_MALFORMAT:
      return error::InvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return error::UnrecognizedScheme;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_WEIRD_SERVER_REPLY:
      return error::ConnectionAborted;
    default:
      return error::ExtendedError;
  }
}

void setCommonOptions(CURL* easy, const SessionSettings& session) {
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(g_greetingLimitSeconds));
  curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(replyTimeLimit()));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(replyTimeLimit()));
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  // The session has already decided: an empty proxy text switches off curl's own reading of the
  // proxy variables, and an empty bypass list its reading of no_proxy (without one, curl would go
  // around the proxy for every host named there).
  const QByteArray proxy = session.proxy.toUtf8();
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
  const QByteArray noProxy = session.noProxy.toUtf8();
  curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.constData());
  const QByteArray agent = session.agent.toUtf8();
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
}

// A proxy text as the settings get it ("host:port", "http://host:port"): the form curl takes,
// or "" when it cannot be used.
QString proxyUrl(const QString& text) {
  QString t = text.trimmed();
  // A Windows-style list may name a proxy per scheme ("ftp=host:port http=..."): take ours.
  if (t.contains(QLatin1Char('='))) {
    QString chosen;
    for (const QString& part : t.split(QRegularExpression(QStringLiteral("[ ;]")), Qt::SkipEmptyParts)) {
      const QString key = part.section(QLatin1Char('='), 0, 0).toLower();
      if (key == QLatin1String("ftp") || (chosen.isEmpty() && key == QLatin1String("http")))
        chosen = part.section(QLatin1Char('='), 1);
    }
    t = chosen;
  }
  if (t.isEmpty() || t.contains(QLatin1Char(' '))) return {};
  if (!t.contains(QStringLiteral("://"))) t = QStringLiteral("http://") + t;
  const QUrl url(t, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || url.port() < 1 ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("socks5") && scheme != QLatin1String("socks4")))
    return {};
  return url.toString(QUrl::FullyEncoded);
}

QString noProxyList(const QString& bypass) {
  QStringList hosts;
  for (const QString& h : bypass.split(QRegularExpression(QStringLiteral("[ ;,]")), Qt::SkipEmptyParts)) {
    if (h.compare(QLatin1String("<local>"), Qt::CaseInsensitive) == 0)
      hosts << QStringLiteral("localhost") << QStringLiteral("127.0.0.1") << QStringLiteral("::1");
    else
      hosts << h;
  }
  return hosts.join(QLatin1Char(','));
}

QString env(const char* lower, const char* upper) {
  QString v = qEnvironmentVariable(lower);
  if (v.isEmpty()) v = qEnvironmentVariable(upper);
  return v;
}

}  // namespace

SessionSettings SessionSettings::direct(const QString& agent) {
  SessionSettings s;
  s.agent = agent;
  return s;
}

std::optional<SessionSettings> SessionSettings::throughProxy(const QString& agent, const QString& proxy,
                                                             const QString& bypass) {
  SessionSettings s = direct(agent);
  s.proxy = proxyUrl(proxy);
  if (s.proxy.isEmpty()) return std::nullopt;
  s.noProxy = noProxyList(bypass);
  return s;
}

std::optional<SessionSettings> SessionSettings::systemDefault(const QString& agent) {
  const QString configured =
      !env("ftp_proxy", "FTP_PROXY").isEmpty() ? env("ftp_proxy", "FTP_PROXY") : env("all_proxy", "ALL_PROXY");
  if (configured.isEmpty()) return direct(agent);
  return throughProxy(agent, configured, env("no_proxy", "NO_PROXY"));
}

void setLastError(quint32 error) { t_lastError = error; }
quint32 lastError() { return t_lastError; }
void setLastResponse(const QString& text) {
  t_lastResponse = text.left(4096);
  t_lastAtProxy = false;
}
QString lastResponse() { return t_lastResponse; }
bool lastFailureAtProxy() { return t_lastAtProxy; }

void setGreetingTimeLimit(int seconds) { g_greetingLimitSeconds = std::max(1, seconds); }
int greetingTimeLimit() { return g_greetingLimitSeconds; }

// ---------------------------------------------------------------------------------------------
// FtpConnection

struct FtpConnection::BusyScope {
  explicit BusyScope(FtpConnection* c) : c(c) { ++c->busy_; }
  ~BusyScope() { --c->busy_; }
  FtpConnection* c;
};

struct FtpCallbacks {
  static int debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* c = static_cast<FtpConnection*>(user);
    if (type == CURLINFO_HEADER_OUT) {
      QByteArray command(data, qsizetype(size));
      // A proxy request comes as one block of header lines; only its first line is of interest
      // (the others may carry proxy credentials).
      const qsizetype lineEnd = command.indexOf('\n');
      if (lineEnd >= 0) command.truncate(lineEnd);
      while (command.endsWith('\n') || command.endsWith('\r')) command.chop(1);
      // The password is sent, never kept or traced.
      if (command.left(5).toUpper() == "PASS " || command.toUpper() == "PASS") command = "PASS";
      WriteDebugLine(QStringLiteral("FTP > ") + c->scrub(codepage::toUnicode(command)), kTraceLevel);
      c->transfer_.expectAnswerWithin(replyTimeLimit() * 1000 + 100);
      c->lastCommand_.start();
      c->reader_.sent(command);
    } else if (type == CURLINFO_HEADER_IN) {
      c->transfer_.noteShown(qint64(size));
      feed(c, QByteArray(data, qsizetype(size)));
    }
    return 0;
  }

  static void feed(FtpConnection* c, const QByteArray& bytes) { c->reader_.feed(bytes); }

  // The server spoke on the control connection before the upload's end: it has given up on the
  // upload (a full disk, a quota), whatever happens to the data connection. What it said is the
  // reason, and the upload ends at once.
  static void spokeDuringUpload(FtpConnection* c) {
    if (!c->transfer_.running() || c->uploadEndHeld_ || c->uploadEndPassed_) return;
    QByteArray said = c->transfer_.peekControl();
    if (said.isEmpty()) return;
    if (!said.endsWith('\n')) said += '\n';
    feed(c, said);
    c->transfer_.stop();
  }

  static size_t read(char* buffer, size_t size, size_t count, void* user) {
    auto* c = static_cast<FtpConnection*>(user);
    if (!c->uploadStarted_) {
      // The server has accepted the STOR: from now on anything it says before the end of the
      // data is a refusal.
      c->uploadStarted_ = true;
      c->transfer_.keepControlWhenClosed(true);
      c->transfer_.onControlReadable([c] { spokeDuringUpload(c); });
    }
    if (c->abandoned_) return CURL_READFUNC_ABORT;
    if (!c->uploadEndHeld_ && !c->uploadEndPassed_ && c->transfer_.controlHasUnread()) {
      // The refusal came with the 150 and sits in curl's buffer: ending the data now lets curl
      // read it without waiting.
      c->uploadEof_ = true;
      c->uploadEndPassed_ = true;
      return 0;
    }
    const qint64 available = c->uploadBuffer_.size() - c->uploadOffset_;
    if (available > 0) {
      const qint64 n = std::min<qint64>(available, qint64(size * count));
      memcpy(buffer, c->uploadBuffer_.constData() + c->uploadOffset_, size_t(n));
      c->uploadOffset_ += n;
      if (c->uploadOffset_ >= c->uploadBuffer_.size()) {
        c->uploadBuffer_.clear();
        c->uploadOffset_ = 0;
      }
      return size_t(n);
    }
    if (c->uploadEof_) {
      // The whole file is out. curl would now wait, blocking, for the server's confirmation:
      // it gets the end only once the confirmation has arrived.
      if (c->uploadEndPassed_) return 0;
      if (!c->uploadEndHeld_) {
        c->uploadEndHeld_ = true;
        if (c->transfer_.holdEndForReply([c] {
              c->uploadEndPassed_ = true;
              curl_easy_pause(c->transfer_.easy(), CURLPAUSE_CONT);
              c->transfer_.step();
            }))
          return CURL_READFUNC_PAUSE;
        c->uploadEndPassed_ = true;
        return 0;
      }
      return CURL_READFUNC_PAUSE;
    }
    c->uploadPaused_ = true;
    return CURL_READFUNC_PAUSE;
  }

  static size_t write(char* data, size_t size, size_t count, void* user) {
    auto* c = static_cast<FtpConnection*>(user);
    const size_t bytes = size * count;
    if (c->download_) {
      if (c->abandoned_ || !c->download_(QByteArray(data, qsizetype(bytes)))) return 0;
      return bytes;
    }
    c->listing_.append(data, qsizetype(bytes));
    return bytes;
  }
};

std::shared_ptr<FtpConnection> FtpConnection::open(const SessionSettings& session, const QString& host, int port,
                                                   const QString& user, const QString& password, bool passive) {
  if (host.trimmed().isEmpty()) {
    setLastError(error::InvalidParameter);
    setLastResponse(QString());
    return nullptr;
  }
  auto connection = std::make_shared<FtpConnection>(session, host.trimmed(), port, user, password, passive);
  if (!connection->login()) return nullptr;
  return connection;
}

FtpConnection::FtpConnection(const SessionSettings& session, const QString& server, int port, const QString& user,
                             const QString& password, bool passive)
    : session_(session),
      user_(codepage::fromUnicode(user)),
      password_(codepage::fromUnicode(password)),
      // What goes to the server and the proxy: a user and password before either's name too.
      secrets_(secrets::knownSecrets({{QStringLiteral("FTPServerName"), server},
                                      {QStringLiteral("FTPPassword"), password},
                                      {QStringLiteral("FTPProxyName"), session.proxy}})),
      passive_(passive) {
  reader_.textOf = [this](const QByteArray& line) { return scrub(codepage::toUnicode(line)); };
  reader_.onLine = [](const QString& text) { WriteDebugLine(QStringLiteral("FTP < ") + text, kTraceLevel); };
  // "user:password@host" logs on with that user and password unless others are given; they are
  // never shown (the password is scrubbed from every text, like one given on its own).
  QString host = server;
  if (const qsizetype at = server.lastIndexOf(QLatin1Char('@')); at >= 0) {
    host = server.mid(at + 1);
    const QString userInfo = server.left(at);
    if (user.isEmpty()) {
      const QString name = QUrl::fromPercentEncoding(userInfo.section(QLatin1Char(':'), 0, 0).toUtf8());
      const QString secret = QUrl::fromPercentEncoding(userInfo.section(QLatin1Char(':'), 1).toUtf8());
      user_ = codepage::fromUnicode(name);
      password_ = codepage::fromUnicode(secret);
    }
  }
  QUrl url;
  url.setScheme(QStringLiteral("ftp"));
  url.setHost(host, QUrl::StrictMode);
  url.setPort(port > 0 ? port : kDefaultFtpPort);
  url.setPath(QStringLiteral("/"));
  if (url.isValid() && !url.host().isEmpty())
    baseUrl_ = url.toEncoded();
  else
    badHost_ = host;

  CURL* easy = transfer_.easy();
  if (!easy) return;
  setCommonOptions(easy, session_);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
  if (!session_.proxy.isEmpty()) curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
  if (!user_.isEmpty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, user_.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.constData());
  }
  // Names are sent as given, relative to the log-on folder unless they begin with "/".
  curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(easy, CURLOPT_FTPPORT, passive_ ? nullptr : "-");
  curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &FtpCallbacks::debug);
  curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, &FtpCallbacks::read);
  curl_easy_setopt(easy, CURLOPT_READDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FtpCallbacks::write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

FtpConnection::~FtpConnection() {
  // A call still running is ended without a goodbye; an idle connection says goodbye without
  // waiting for the answer.
  if (transfer_.running())
    transfer_.stop();
  else if (transfer_.closeConnections("QUIT\r\n"))
    WriteDebugLine(QStringLiteral("FTP > QUIT"), kTraceLevel);
  if (quote_) curl_slist_free_all(quote_);
  // The password leaves memory with the connection.
  password_.fill('\0');
}

bool FtpConnection::available(bool forUpload) {
  if (closed_) {
    setLastError(error::InvalidHandle);
    return false;
  }
  if (busy() || (uploadOpen_ && !forUpload)) {
    setLastError(error::TransferInProgress);
    return false;
  }
  return true;
}

bool FtpConnection::abortCall() {
  if (!busy()) {
    setLastError(error::InvalidParameter);
    return false;
  }
  abandon();
  setLastError(0);
  return true;
}

void FtpConnection::close() {
  closed_ = true;
  if (busy()) {
    abandon();
  } else if (uploadOpen_) {
    // A file left open ends unconfirmed.
    transfer_.stop();
    transfer_.keepControlWhenClosed(false);
    uploadOpen_ = false;
    uploadBuffer_.clear();
    uploadOffset_ = 0;
  }
}

QString FtpConnection::scrub(const QString& text) const { return secrets::hideSecrets(text, secrets_); }

void FtpConnection::noteReply(const FtpReply& reply) {
  if (reply.lines.isEmpty()) return;
  setLastResponse(reply.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void FtpConnection::failFromCurl(CURLcode code) {
  setLastError(errorOf(code));
  // A proxy that failed (down, unknown, refusing the tunnel): no server was reached.
  const QString host = QUrl(QString::fromUtf8(baseUrl_)).host();
  const QString proxy =
      session_.proxy.isEmpty() || proxyBypassed(host, session_.noProxy) ? QString() : shownProxy(session_.proxy);
  if (const QString atProxy = proxyFailureText(transfer_.easy(), code, proxy); !atProxy.isEmpty()) {
    setLastResponse(scrub(atProxy) + QStringLiteral("\r\n"));
    t_lastAtProxy = true;
    return;
  }
  const int connectLimit = std::min(g_greetingLimitSeconds, replyTimeLimit());
  // curl counts connecting, the greeting and the log-on together against the greeting's limit,
  // each reply against the reply limit: the one that has run out since its start ended the wait.
  const bool replyLimitEnded = lastCommand_.isValid() && lastCommand_.elapsed() >= qint64(replyTimeLimit()) * 1000;
  const bool connectLimitEnded = started_.isValid() && started_.elapsed() >= qint64(connectLimit) * 1000;
  const int limitThatEnded = connectLimitEnded && !replyLimitEnded ? connectLimit : replyTimeLimit();
  if (const QString silent =
          code == CURLE_OPERATION_TIMEDOUT ? silentProxyText(transfer_.easy(), proxy, limitThatEnded) : QString();
      !silent.isEmpty()) {
    // The proxy took the connection and never answered the tunnel request.
    setLastResponse(silent + QStringLiteral("\r\n"));
    t_lastAtProxy = true;
    return;
  }
  // The most recent complete reply tells the user why; without one, curl's own words.
  for (auto it = reader_.replies.crbegin(); it != reader_.replies.crend(); ++it) {
    if (it->complete && !it->lines.isEmpty() && it->code >= 400) {
      noteReply(*it);
      setLastError(error::ExtendedError);
      return;
    }
  }
  QString why = QString::fromUtf8(curl_easy_strerror(code));
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // Which step the server left unanswered. The proxy's tunnel request and its answer (lines
    // without a reply code) are not the server's: the first coded reply is its greeting.
    QByteArray command;
    bool greeted = false;
    for (const FtpReply& r : reader_.replies) {
      greeted = greeted || (r.complete && r.code != 0);
      if (!r.command.isEmpty() && !r.command.startsWith("CONNECT ")) command = r.command;
    }
    if (!greeted && command.isEmpty())
      why += QStringLiteral(": the server sent no greeting within %1 s").arg(connectLimit);
    else if (!command.isEmpty() && limitThatEnded == connectLimit && connectLimit < replyTimeLimit())
      why += QStringLiteral(": the server did not complete the log-on within %1 s (no reply after %2)")
                 .arg(connectLimit)
                 .arg(codepage::toUnicode(command));
    else if (!command.isEmpty())
      why += QStringLiteral(": no reply from the server within %1 s after %2")
                 .arg(replyTimeLimit())
                 .arg(codepage::toUnicode(command));
  }
  setLastResponse(scrub(why) + QStringLiteral("\r\n"));
}

void FtpConnection::endUpload() {
  uploadOpen_ = false;
  uploadBuffer_.clear();
  uploadOffset_ = 0;
  // A server that closed the data connection of an upload it could not store says why on the
  // control connection, just after: curl has let that go, so its last words are read here.
  const auto refusals = [this] {
    return std::count_if(reader_.replies.cbegin(), reader_.replies.cend(),
                         [](const FtpReply& r) { return r.complete && r.code >= 400; });
  };
  const CURLcode result = transfer_.result();
  const bool dataFailed = result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR || result == CURLE_UPLOAD_FAILED ||
                          result == CURLE_PARTIAL_FILE || result == CURLE_GOT_NOTHING;
  if (dataFailed && refusals() == 0) {
    reader_.dropPartialLine();
    transfer_.readParkedReply(
        [&](const QByteArray& bytes) {
          FtpCallbacks::feed(this, bytes);
          return !reader_.replies.isEmpty() && reader_.replies.last().complete && reader_.replies.last().code != 0;
        },
        kRefusalWaitMs, [this] { return abandoned_; });
  }
  transfer_.keepControlWhenClosed(false);
}

bool FtpConnection::encodeName(const QString& name, QByteArray* bytes) {
  *bytes = codepage::fromUnicode(name);
  // A line break in a name would start a command of its own on the control connection.
  if (bytes->isEmpty() || bytes->contains('\r') || bytes->contains('\n') || bytes->contains('\0')) {
    setLastError(error::InvalidParameter);
    setLastResponse(QString());
    return false;
  }
  return true;
}

QByteArray FtpConnection::pathUrl(const QByteArray& remotePath) const {
  // With NOCWD, curl sends the whole decoded path in one command: "/" stays a part of it.
  return baseUrl_ + remotePath.toPercentEncoding();
}

void FtpConnection::prepareCommandTransfer() {
  CURL* easy = transfer_.easy();
  curl_easy_setopt(easy, CURLOPT_URL, baseUrl_.constData());
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(easy, CURLOPT_DIRLISTONLY, 0L);
  curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
}

void FtpConnection::startTransfer() {
  started_.start();
  lastCommand_.invalidate();
  transfer_.start();
  // curl notices that a server has kept silent too long only when it is woken: the greeting
  // and every command's reply are given a wake-up just after their time limit.
  transfer_.expectAnswerWithin(replyTimeLimit() * 1000 + 100);
}

bool FtpConnection::perform() {
  reader_.dropPartialLine();
  startTransfer();
  transfer_.waitFor(nullptr, [this] { return abandoned_; });
  return transfer_.result() == CURLE_OK;
}

bool FtpConnection::login() {
  if (!available()) return false;
  BusyScope busy(this);
  abandoned_ = false;
  if (baseUrl_.isEmpty() || !transfer_.valid()) {
    setLastError(baseUrl_.isEmpty() ? error::NameNotResolved : error::InternalError);
    // A name that is no host is said to be none, never left without words; a port written
    // after it ("[::1]:2121") belongs in the port's own setting.
    QString why;
    if (baseUrl_.isEmpty()) {
      static const QRegularExpression withPort(QStringLiteral(":\\d+$"));
      why = QStringLiteral("The server name %1 is not a host name or address").arg(badHost_) +
            (badHost_.contains(withPort) ? QStringLiteral(" (the port is set on its own)") : QString()) +
            QStringLiteral("\r\n");
    }
    setLastResponse(scrub(why));
    return false;
  }
  WriteDebugLine(QStringLiteral("FTP connecting to ") + QString::fromUtf8(baseUrl_) +
                     (passive_ ? QStringLiteral(" (passive)") : QStringLiteral(" (active)")),
                 kTraceLevel);
  prepareCommandTransfer();
  reader_.replies.clear();
  if (!perform()) {
    failFromCurl(transfer_.result());
    return false;
  }
  setLastError(0);
  for (const FtpReply& r : reader_.replies)
    if (r.code == 230) noteReply(r);
  return true;
}

bool FtpConnection::runCommands(const QList<QByteArray>& commands, QList<FtpReply>* replies) {
  abandoned_ = false;
  prepareCommandTransfer();
  if (quote_) curl_slist_free_all(quote_);
  quote_ = nullptr;
  // "*": curl goes on after a refused command; the replies below tell what happened.
  for (const QByteArray& command : commands) quote_ = curl_slist_append(quote_, ("*" + command).constData());
  curl_easy_setopt(transfer_.easy(), CURLOPT_QUOTE, quote_);
  reader_.replies.clear();
  const bool ok = perform();
  curl_easy_setopt(transfer_.easy(), CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(quote_);
  quote_ = nullptr;
  if (!ok) {
    failFromCurl(transfer_.result());
    return false;
  }
  replies->clear();
  qsizetype from = 0;
  for (const QByteArray& command : commands) {
    FtpReply found;
    for (qsizetype i = from; i < reader_.replies.size(); ++i) {
      if (reader_.replies[i].command == command && reader_.replies[i].complete) {
        found = reader_.replies[i];
        from = i + 1;
        break;
      }
    }
    replies->append(found);
  }
  return true;
}

bool FtpConnection::exists(const QString& name, FtpFindResult* found) {
  if (!available()) return false;
  BusyScope busy(this);
  FtpFindResult unused;
  if (!found) found = &unused;
  QByteArray bytes;
  if (!encodeName(name, &bytes)) return false;
  QList<FtpReply> replies;
  if (!runCommands({"MDTM " + bytes}, &replies)) return false;
  const FtpReply& mdtm = replies.value(0);
  const QString fileName = name.section(QLatin1Char('/'), -1);
  if (mdtm.code / 100 == 2) {
    noteReply(mdtm);
    setLastError(0);
    found->fileName = fileName;
    const QString stamp = mdtm.lines.value(0).mid(4, 14);
    QDateTime t = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmss"));
    t.setTimeSpec(Qt::UTC);
    found->lastWriteTime = t;
    return true;
  }
  if (mdtm.code != 500 && mdtm.code != 502 && mdtm.code != 504 && mdtm.code != 0) {
    noteReply(mdtm);
    setLastError(error::ExtendedError);
    return false;
  }
  // A server without MDTM: ask for a name list of just that name. Some servers answer a
  // missing name with an error, others with an empty list; only a listed name counts.
  prepareCommandTransfer();
  CURL* easy = transfer_.easy();
  curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
  const QByteArray request = "NLST " + bytes;
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.constData());
  listing_.clear();
  reader_.replies.clear();
  perform();
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
  bool listed = false;
  for (const QByteArray& line : listing_.split('\n')) {
    if (!line.trimmed().isEmpty()) listed = true;
  }
  if (!reader_.replies.isEmpty()) noteReply(reader_.replies.last());
  setLastError(listed ? 0 : error::ExtendedError);
  if (listed) found->fileName = fileName;
  return listed;
}

bool FtpConnection::rename(const QString& from, const QString& to) {
  if (!available()) return false;
  BusyScope busy(this);
  QByteArray a, b;
  if (!encodeName(from, &a) || !encodeName(to, &b)) return false;
  QList<FtpReply> replies;
  if (!runCommands({"RNFR " + a, "RNTO " + b}, &replies)) return false;
  const FtpReply& rnfr = replies.value(0);
  const FtpReply& rnto = replies.value(1);
  if (rnfr.code != 350) {
    noteReply(rnfr);
    setLastError(error::ExtendedError);
    return false;
  }
  noteReply(rnto);
  const bool ok = rnto.code / 100 == 2;
  setLastError(ok ? 0 : error::ExtendedError);
  return ok;
}

bool FtpConnection::remove(const QString& name) {
  if (!available()) return false;
  BusyScope busy(this);
  QByteArray bytes;
  if (!encodeName(name, &bytes)) return false;
  QList<FtpReply> replies;
  if (!runCommands({"DELE " + bytes}, &replies)) return false;
  const FtpReply& dele = replies.value(0);
  noteReply(dele);
  const bool ok = dele.code / 100 == 2;
  setLastError(ok ? 0 : error::ExtendedError);
  return ok;
}

bool FtpConnection::openUpload(const QString& name) {
  if (!available()) return false;
  BusyScope busy(this);
  QByteArray bytes;
  if (!encodeName(name, &bytes)) return false;
  abandoned_ = false;
  CURL* easy = transfer_.easy();
  prepareCommandTransfer();
  const QByteArray url = pathUrl(bytes);
  curl_easy_setopt(easy, CURLOPT_URL, url.constData());
  curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(-1));
  uploadStarted_ = false;
  uploadEof_ = false;
  uploadPaused_ = false;
  uploadEndHeld_ = false;
  uploadEndPassed_ = false;
  uploadBuffer_.clear();
  uploadOffset_ = 0;
  reader_.replies.clear();
  reader_.dropPartialLine();
  startTransfer();
  // The server has accepted the STOR once curl asks for the first data.
  transfer_.waitFor([this] { return uploadStarted_; }, [this] { return abandoned_; });
  if (!transfer_.running() || abandoned_) {
    if (transfer_.running()) transfer_.stop();
    transfer_.keepControlWhenClosed(false);
    failFromCurl(transfer_.result() == CURLE_OK ? CURLE_UPLOAD_FAILED : transfer_.result());
    return false;
  }
  uploadOpen_ = true;
  return true;
}

bool FtpConnection::write(const char* data, qint64 length) {
  if (closed_ || !uploadOpen_) {  // no file open, or a failure has ended it
    setLastError(error::InvalidHandle);
    return false;
  }
  if (!available(true)) return false;
  if (length <= 0) return true;
  BusyScope busy(this);
  if (!uploadOpen_ || !transfer_.running()) {
    if (uploadOpen_) endUpload();
    failFromCurl(transfer_.result() == CURLE_OK ? CURLE_SEND_ERROR : transfer_.result());
    return false;
  }
  if (uploadOffset_ > 0) {
    uploadBuffer_.remove(0, uploadOffset_);
    uploadOffset_ = 0;
  }
  uploadBuffer_.append(data, qsizetype(length));
  if (uploadPaused_) {
    uploadPaused_ = false;
    curl_easy_pause(transfer_.easy(), CURLPAUSE_CONT);
  }
  transfer_.step();
  if (uploadBuffer_.size() - uploadOffset_ > kUploadBufferLimit) {
    transfer_.waitFor([this] { return uploadBuffer_.size() - uploadOffset_ <= kUploadBufferLimit / 2; },
                      [this] { return abandoned_; });
  }
  if (!transfer_.running() && (transfer_.result() != CURLE_OK || uploadBuffer_.size() > uploadOffset_)) {
    // The transfer is over: the connection is free for other calls again.
    endUpload();
    failFromCurl(transfer_.result() == CURLE_OK ? CURLE_SEND_ERROR : transfer_.result());
    return false;
  }
  return true;
}

bool FtpConnection::closeUpload() {
  if (busy()) {
    // A write of this file is still running further up the stack: it ends there.
    abandon();
    setLastError(error::OperationCancelled);
    return false;
  }
  if (closed_) {
    setLastError(error::InvalidHandle);
    return false;
  }
  if (!uploadOpen_) {
    setLastError(0);
    return true;
  }
  BusyScope busy(this);
  uploadEof_ = true;
  if (uploadPaused_ && transfer_.running()) {
    uploadPaused_ = false;
    curl_easy_pause(transfer_.easy(), CURLPAUSE_CONT);
  }
  transfer_.step();
  transfer_.waitFor(nullptr, [this] { return abandoned_; });
  endUpload();
  const CURLcode result = transfer_.result();
  if (result != CURLE_OK) {
    failFromCurl(result);
    return false;
  }
  if (!reader_.replies.isEmpty()) noteReply(reader_.replies.last());
  setLastError(0);
  return true;
}

bool FtpConnection::download(const QString& name, const std::function<bool(const QByteArray&)>& take) {
  if (!available()) return false;
  BusyScope busy(this);
  QByteArray bytes;
  if (!encodeName(name, &bytes)) return false;
  abandoned_ = false;
  prepareCommandTransfer();
  CURL* easy = transfer_.easy();
  const QByteArray url = pathUrl(bytes);
  curl_easy_setopt(easy, CURLOPT_URL, url.constData());
  curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
  reader_.replies.clear();
  download_ = take;
  const bool ok = perform();
  download_ = nullptr;
  if (!ok) {
    failFromCurl(abandoned_ ? CURLE_ABORTED_BY_CALLBACK : transfer_.result());
    return false;
  }
  if (!reader_.replies.isEmpty()) noteReply(reader_.replies.last());
  setLastError(0);
  return true;
}

}  // namespace kestrune::wininet::detail
