/*
 * Runs one HTTP request at a time over a socket of its own and reports the answer by signals. Open
 * stores the target, headers and credentials are added after it, and Send queues connectHop, which
 * opens the connection for one hop. From there the socket's signals drive the work: writeRequest
 * sends, readAvailable hands bytes to take, and the parser's state leads to headReceived,
 * bodyReceived and responseComplete. A redirect or an answered 401 goes back to connectHop with a
 * new socket and parser. Handlers may abort, restart or delete the object, so requestId_ and
 * socket_ are compared again after signals.
 */
#include "outputs/web/cHttpRequest.h"

#include <QPointer>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTimer>

#include "common/DebugLog.h"
#include "common/UrlCoding.h"
#include "outputs/web/HttpAuthentication.h"
#include "platform/CodePage.h"

namespace kestrune {

QString maskSecrets(QString text, const QStringList& secrets) {
  for (const QString& secret : secrets) {
    // Replacing an empty string would put the mask between all the characters of the text.
    if (secret.isEmpty()) continue;
    text.replace(secret, kPasswordMask);
    for (const QString& encoded : {URLEncodeQueryValue(secret), URLEncode(secret, false), URLEncode(secret, true),
                                   QString::fromLatin1(QUrl::toPercentEncoding(secret))}) {
      // Hex digits in percent escapes may come in either case (%2f or %2F), so encoded forms are
      // matched without regard to case.
      if (encoded != secret) text.replace(encoded, kPasswordMask, Qt::CaseInsensitive);
    }
  }
  return text;
}

namespace {

constexpr qint64 kReadPiece = 64 * 1024;

// The URL with every character outside US-ASCII written as the percent-encoded bytes of the code
// page, the way the rendered tag values already are.
QString encodeNonAscii(const QString& url) {
  QString out;
  out.reserve(url.size());
  // Neighbouring non-ASCII characters are gathered and converted together, so that a surrogate
  // pair reaches the code page conversion whole. In code page 1252, for example, "é" becomes %E9.
  QString run;
  auto flush = [&] {
    if (run.isEmpty()) return;
    for (char b : codepage::fromUnicode(run)) out += QLatin1Char('%') + QString::asprintf("%02X", uchar(b));
    run.clear();
  };
  for (QChar c : url) {
    if (c.unicode() > 127) {
      run += c;
    } else {
      flush();
      out += c;
    }
  }
  // A URL that ends in non-ASCII characters still has its last run waiting here.
  flush();
  return out;
}

// Narrower than HTTP's own rule for methods: digits are refused as well, so "M1" does not pass.
bool isToken(const QByteArray& method) {
  if (method.isEmpty()) return false;
  for (char c : method)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_')) return false;
  return true;
}

// A line break inside a name or value would end the header line early and turn the rest into a
// line of its own; a NUL is refused along with it.
bool holdsLineBreak(const QByteArray& text) {
  return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

bool sameName(const QByteArray& a, QByteArrayView b) { return QByteArrayView(a).compare(b, Qt::CaseInsensitive) == 0; }

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const QString& scheme) { return scheme == QLatin1String("http") || scheme == QLatin1String("https"); }

// Uses the largest unit that divides the size evenly, so that the text stays exact: 2048 gives "2
// KiB", but 1536 gives "1536 bytes".
QString sizeText(qint64 bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
  if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes / 1024);
  return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

// The two timers bound different things: progressTimer_ starts again at each sign of life, while
// answerTimer_ runs on through incoming data and so also ends an answer that trickles in without
// pause.
cHttpRequest::cHttpRequest(QObject* parent)
    : QObject(parent), progressTimer_(new QTimer(this)), answerTimer_(new QTimer(this)) {
  progressTimer_->setSingleShot(true);
  answerTimer_->setSingleShot(true);
  connect(progressTimer_, &QTimer::timeout, this, [this] {
    if (active_) fail(httpError(httperror::Timeout));
  });
  connect(answerTimer_, &QTimer::timeout, this, [this] {
    if (active_)
      fail({httperror::Timeout, QStringLiteral("The server's answer took longer than %1 s and was given up")
                                    .arg(QString::number(answerTimeLimitMs_ / 1000.0))});
  });
}

cHttpRequest::~cHttpRequest() { Abort(); }

// A value of zero or less switches that limit off.
void cHttpRequest::setAnswerLimits(qint64 bodyBytes, int milliseconds) {
  answerBodyLimit_ = bodyBytes;
  answerTimeLimitMs_ = milliseconds;
}

// Drops a running request first. After a refusal opened_ stays false, so SetRequestHeader and Send
// fail until a later Open succeeds. Success clears headers and credentials, which therefore have
// to be set after this call.
std::optional<HttpError> cHttpRequest::Open(const QString& method, const QString& url) {
  Abort();
  opened_ = false;
  // Encoded before QUrl sees the text, because QUrl would write such characters as UTF-8 bytes
  // instead of code page bytes.
  const QUrl parsed(encodeNonAscii(url), QUrl::TolerantMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.isRelative()) return httpError(httperror::InvalidUrl);
  if (!isWebScheme(scheme)) return httpError(httperror::UnrecognizedScheme);
  if (parsed.host().isEmpty()) return httpError(httperror::InvalidUrl);
  if (!isToken(method.toLatin1())) return httpError(httperror::InternalError);
  url_ = parsed;
  method_ = method.toLatin1();
  requestHeaders_.clear();
  userName_.clear();
  password_.clear();
  hasCredentials_ = false;
  opened_ = true;
  return std::nullopt;
}

void cHttpRequest::SetCredentials(const QString& userName, const QString& password) {
  userName_ = userName;
  password_ = password;
  hasCredentials_ = true;
}

// A name already present, in whatever case, gets the new value but keeps its place and first
// spelling, so the list holds no name twice.
std::optional<HttpError> cHttpRequest::SetRequestHeader(const QByteArray& name, const QByteArray& value) {
  if (!opened_) return httpError(httperror::IncorrectHandleState);
  if (name.isEmpty() || holdsLineBreak(name) || holdsLineBreak(value)) return httpError(httperror::InvalidHeader);
  for (auto& header : requestHeaders_) {
    if (sameName(header.first, name)) {
      header.second = value;
      return std::nullopt;
    }
  }
  requestHeaders_.append({name, value});
  return std::nullopt;
}

std::optional<HttpError> cHttpRequest::Send(const std::optional<QByteArray>& body) {
  if (!opened_) return httpError(httperror::IncorrectHandleState);
  Abort();
  resetResponse();
  const quint64 id = ++requestId_;
  active_ = true;
  origin_ = originOf(url_);
  // The hop fields are working copies: redirects change them, while url_ and method_ stay as
  // opened and the request can be sent again. origin_ also stays, to tell later whether a hop
  // still goes to the first server.
  hopUrl_ = url_;
  hopMethod_ = method_;
  hopBody_ = body;
  // An empty body, unlike none, makes writeRequest send "Content-Length: 0".
  if (!hopBody_ && (method_ == "POST" || method_ == "PUT")) hopBody_ = QByteArray();
  challengeAnswer_.clear();
  challengeAnswered_ = false;
  redirects_ = 0;
  // Connected from the event loop, like every later step, so that no event is raised from here.
  QMetaObject::invokeMethod(
      this,
      [this, id] {
        // An Abort or another Send before the event loop gets here has changed requestId_, and
        // this queued start then does nothing.
        if (active_ && id == requestId_) connectHop();
      },
      Qt::QueuedConnection);
  return std::nullopt;
}

// Raises no signal; the new number makes steps still waiting for the old request give up.
void cHttpRequest::Abort() {
  ++requestId_;
  active_ = false;
  closeConnection();
}

void cHttpRequest::closeConnection() {
  progressTimer_->stop();
  answerTimer_->stop();
  if (!socket_) return;
  QSslSocket* socket = socket_;
  // Cleared before abort(), which can report the disconnection at once; handlers return when
  // socket_ is null. The object itself is deleted later because this may run inside one of its own
  // signals.
  socket_ = nullptr;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void cHttpRequest::resetResponse() {
  started_ = false;
  status_ = 0;
  contentType_.clear();
  body_.clear();
  bodyBytes_ = 0;
  headers_.clear();
}

// The default port is filled in, so an https URL without a port equals the same one with :443.
cHttpRequest::Origin cHttpRequest::originOf(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return {scheme, url.host().toLower(), url.port(scheme == QLatin1String("https") ? 443 : 80)};
}

void cHttpRequest::progress() {
  if (transferTimeoutMs_ > 0) progressTimer_->start(transferTimeoutMs_);
}

void cHttpRequest::connectHop() {
  closeConnection();
  parser_ = std::make_unique<HttpResponseParser>(hopMethod_ == "HEAD");
  connected_ = false;
  unwritten_ = 0;
  sslErrors_.clear();
  socket_ = new QSslSocket(this);
  QSslSocket* socket = socket_;
  // What the socket holds unread stays small; the rest waits in the system until it is read.
  socket->setReadBufferSize(kReadPiece);
  const bool secure = hopUrl_.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  // With https this signal means only that the TCP connection stands; the request waits for
  // encrypted.
  connect(socket, &QSslSocket::connected, this, [this, secure] {
    connected_ = true;
    progress();
    if (!secure) writeRequest();
  });
  connect(socket, &QSslSocket::encrypted, this, [this] {
    progress();
    writeRequest();
  });
  // The errors are only kept for the error text in socketError. They are not ignored, so the
  // handshake still fails on them.
  connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) { sslErrors_ = errors; });
  connect(socket, &QSslSocket::bytesWritten, this, &cHttpRequest::bytesWritten);
  connect(socket, &QSslSocket::readyRead, this, &cHttpRequest::readAvailable);
  connect(socket, &QSslSocket::disconnected, this, &cHttpRequest::connectionEnded);
  connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) { socketError(int(e)); });
  progress();
  const quint16 port = quint16(hopUrl_.port(secure ? 443 : 80));
  if (secure)
    socket->connectToHostEncrypted(hopUrl_.host(), port);
  else
    socket->connectToHost(hopUrl_.host(), port);
}

// A URL with only a host and a query "?a=1" gives "/?a=1". The same text goes into
// answerChallenge, so the answer is made for the target really sent.
QByteArray cHttpRequest::requestTarget() const {
  QByteArray target = hopUrl_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (!target.startsWith('/')) target.prepend('/');
  return target;
}

void cHttpRequest::writeRequest() {
  if (!socket_) return;
  QByteArray host = hopUrl_.host(QUrl::FullyEncoded).toLatin1();
  // QUrl gives an IPv6 host without its brackets, and the Host header needs them to keep address
  // and port apart.
  if (host.contains(':')) host = '[' + host + ']';
  const bool secure = hopUrl_.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const int port = hopUrl_.port();
  if (port >= 0 && port != (secure ? 443 : 80)) host += ':' + QByteArray::number(port);

  // Credentials belong to the server they were given for.
  const bool ownServer = originOf(hopUrl_) == origin_;
  QByteArray head = hopMethod_ + ' ' + requestTarget() + " HTTP/1.1\r\nHost: " + host + "\r\n";
  bool hasAgent = false;
  for (const auto& [name, value] : std::as_const(requestHeaders_)) {
    // These are left to the lines written by this method itself, so that none appears twice or
    // contradicts the body.
    if (sameName(name, "Host") || sameName(name, "Content-Length") || sameName(name, "Connection")) continue;
    // The caller's own Authorization gives way to a challenge answer and does not travel to
    // another server.
    if (sameName(name, "Authorization") && (!ownServer || !challengeAnswer_.isEmpty())) continue;
    if (sameName(name, "Content-Type") && !hopBody_) continue;  // the body was dropped on the way
    hasAgent = hasAgent || sameName(name, "User-Agent");
    head += name + ": " + value + "\r\n";
  }
  if (ownServer && !challengeAnswer_.isEmpty()) head += "Authorization: " + challengeAnswer_ + "\r\n";
  if (!hasAgent) head += "User-Agent: Mozilla/5.0\r\n";
  if (hopBody_) head += "Content-Length: " + QByteArray::number(hopBody_->size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  // Head and body are counted together: 200 and 50 bytes give 250, and bytesWritten counts down
  // from there.
  unwritten_ = head.size() + (hopBody_ ? hopBody_->size() : 0);
  socket_->write(head);
  if (hopBody_ && !hopBody_->isEmpty()) socket_->write(*hopBody_);
}

void cHttpRequest::bytesWritten(qint64 bytes) {
  progress();
  unwritten_ -= bytes;
  // The answer's time starts once the whole request is written, so a slow upload does not use it
  // up. closeConnection stops the timer, which gives each hop the full time again.
  if (unwritten_ <= 0 && answerTimeLimitMs_ > 0 && !answerTimer_->isActive()) answerTimer_->start(answerTimeLimitMs_);
}

void cHttpRequest::readAvailable() {
  QSslSocket* socket = socket_;
  if (!socket || sender() != socket) return;
  progress();
  while (socket_ == socket && socket->bytesAvailable() > 0) {
    const QByteArray data = socket->read(kReadPiece);
    // After false from take this object may already be deleted, so nothing of it is touched any
    // more.
    if (data.isEmpty() || !take(data)) return;
  }
}

bool cHttpRequest::take(const QByteArray& data) {
  QPointer<cHttpRequest> self(this);
  const quint64 id = requestId_;
  QSslSocket* socket = socket_;
  // Covers three cases: a handler deleted the object, a handler aborted or sent anew, or a
  // redirect or 401 replaced the socket under the same request number.
  auto goesOn = [&] { return self && id == requestId_ && socket_ == socket; };
  QByteArray body;
  const bool headNow = parser_->feed(data, body);
  // A failure comes before a head or body bytes from the same read, which are then not reported.
  if (parser_->state() == HttpResponseParser::State::Failed) {
    fail(httpError(httperror::InvalidServerResponse));
    return false;
  }
  if (headNow) {
    headReceived();
    if (!goesOn()) return false;
  }
  if (!body.isEmpty()) {
    bodyReceived(body);
    if (!goesOn()) return false;
  }
  if (parser_->state() == HttpResponseParser::State::Done) {
    responseComplete();
    return false;
  }
  return true;
}

// Reached from both disconnected and the remote-close error; whichever comes first clears socket_,
// and the second returns at once.
void cHttpRequest::connectionEnded() {
  QSslSocket* socket = socket_;
  if (!socket) return;
  const quint64 id = requestId_;
  QPointer<cHttpRequest> self(this);
  // What came before the end is read first.
  while (socket_ == socket && socket->bytesAvailable() > 0) {
    const QByteArray data = socket->read(kReadPiece);
    if (data.isEmpty() || !take(data)) break;
  }
  if (!self || id != requestId_ || socket_ != socket) return;
  // Turns an answer framed by the end of the connection into a complete one; any other unfinished
  // answer becomes a failure.
  parser_->finish();
  if (parser_->state() == HttpResponseParser::State::Done) {
    responseComplete();
    return;
  }
  // Nothing, or not the whole answer, came before the server closed the connection.
  if (parser_->failure() == HttpResponseParser::Failure::NotHttp ||
      parser_->failure() == HttpResponseParser::Failure::Malformed)
    fail(httpError(httperror::InvalidServerResponse));
  else
    fail(httpError(httperror::ConnectionError));
}

void cHttpRequest::socketError(int error) {
  if (!socket_) return;
  // The request asks for "Connection: close", so the server closing is the normal end and the
  // parser decides whether the answer was whole.
  if (error == QAbstractSocket::RemoteHostClosedError) {
    connectionEnded();
    return;
  }
  // Logged before fail, which closes the connection and clears socket_.
  WriteDebugLine(QStringLiteral("HTTP request failed: ") + maskSecrets(socket_->errorString(), hidden_), 10);
  fail(httpErrorForSocket(QAbstractSocket::SocketError(error), sslErrors_, connected_));
}

// A followed redirect or an answered 401 raises no signal, and its body is dropped because the
// socket has changed. A redirect status without Location is reported like any other answer.
void cHttpRequest::headReceived() {
  const HttpHead& head = parser_->head();
  if (isRedirect(head.status) && !head.value("Location").isEmpty()) {
    followRedirect();
    return;
  }
  if (head.status == 401 && resendWithCredentials()) return;
  started_ = true;
  status_ = head.status;
  contentType_ = QString::fromLatin1(head.value("Content-Type"));
  headers_ = head.headers;
  emit OnResponseStart(status_, contentType_);
}

void cHttpRequest::followRedirect() {
  // This refers into parser_, which connectHop replaces, so it must not be used after that call.
  const HttpHead& head = parser_->head();
  const QUrl target = hopUrl_.resolved(QUrl::fromEncoded(head.value("Location").trimmed(), QUrl::TolerantMode));
  const bool secure = hopUrl_.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const QString scheme = target.scheme().toLower();
  // Exactly kMaxRedirects hops are followed and the next one fails; so does a step from https down
  // to http.
  if (++redirects_ > kMaxRedirects || !target.isValid() || !isWebScheme(scheme) || target.host().isEmpty() ||
      (secure && scheme != QLatin1String("https"))) {
    fail(httpError(httperror::RedirectFailed));
    return;
  }
  // As browsers do: a POST moved by 301 or 302, and anything seen other by 303, is fetched with
  // GET; 307 and 308 repeat the request as it was.
  if ((head.status == 303 && hopMethod_ != "HEAD") ||
      ((head.status == 301 || head.status == 302) && hopMethod_ == "POST")) {
    hopMethod_ = "GET";
    hopBody_.reset();
  }
  WriteDebugLine(QStringLiteral("HTTP request redirected (%1) to ").arg(head.status) +
                     maskSecrets(QString::fromLatin1(target.toEncoded()), hidden_),
                 10);
  hopUrl_ = target;
  challengeAnswer_.clear();
  challengeAnswered_ = false;
  connectHop();
}

bool cHttpRequest::resendWithCredentials() {
  // One answer per hop: a second 401 goes to the caller instead of starting an endless exchange.
  if (!hasCredentials_ || challengeAnswered_ || originOf(hopUrl_) != origin_) return false;
  challengeAnswered_ = true;
  QList<QByteArray> challenges;
  for (const auto& [name, value] : parser_->head().headers)
    if (sameName(name, "WWW-Authenticate")) challenges << value;
  const QByteArray answer = answerChallenge(challenges, userName_, password_, hopMethod_, requestTarget());
  if (answer.isEmpty()) return false;
  // The same Basic value again would only be refused again.
  QByteArray sent = challengeAnswer_;
  for (const auto& [name, value] : std::as_const(requestHeaders_))
    if (sent.isEmpty() && sameName(name, "Authorization")) sent = value;
  if (answer == sent) return false;
  challengeAnswer_ = answer;
  connectHop();
  return true;
}

void cHttpRequest::bodyReceived(const QByteArray& data) {
  bodyBytes_ += data.size();
  // The piece that passes the limit is not handed on: with a limit of 100 and pieces of 60, the
  // second makes 120 and ends the request.
  if (answerBodyLimit_ > 0 && bodyBytes_ > answerBodyLimit_) {
    fail({httperror::ResponseTooLarge,
          QStringLiteral("The server's answer passed %1 and was given up").arg(sizeText(answerBodyLimit_))});
    return;
  }
  // Only the beginning is kept, for ResponseText; the signal below still carries the whole piece.
  if (body_.size() < kKeptBodyBytes) body_ += data.left(kKeptBodyBytes - body_.size());
  emit OnResponseDataAvailable(data);
}

void cHttpRequest::responseComplete() {
  // Closed before the signal, so that a handler can start the next request without having it torn
  // down here; fail keeps the same order.
  closeConnection();
  active_ = false;
  emit OnResponseFinished();
}

void cHttpRequest::fail(const HttpError& error) {
  closeConnection();
  active_ = false;
  WriteDebugLine(
      QStringLiteral("HTTP request ended: ") + httpErrorNumberText(error.number) + QLatin1Char(':') + error.description,
      10);
  emit OnError(error.number, error.description);
}

QString cHttpRequest::ResponseText() const {
  const qsizetype at = contentType_.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
  if (at >= 0) {
    // The 8 is the length of "charset=". From charset="utf-8"; x=1 this leaves utf-8 once the
    // quotes are gone; a name the decoder does not know falls through to the code page.
    QString charset = contentType_.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
    charset.remove(QLatin1Char('"'));
    QStringDecoder decoder(charset.toLatin1().constData());
    if (decoder.isValid()) return decoder.decode(body_);
  }
  return codepage::toUnicode(body_);
}

// Headers keep the order of their arrival, and a repeated name gets a line for each value.
QString cHttpRequest::GetAllResponseHeaders() const {
  QString out;
  for (const auto& [name, value] : headers_)
    out += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
  return out;
}

}  // namespace kestrune
