#include "outputs/shared/cHttpRequest.h"

#include <curl/curl.h>

#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>

#include "common/Base64.h"
#include "common/DebugLog.h"
#include "common/UrlCoding.h"
#include "outputs/shared/CurlTransfer.h"
#include "outputs/shared/ProxyFailure.h"
#include "platform/CodePage.h"

namespace kestrune {

QString MakeBasicAuthValue(const QString& userName, const QString& password) {
  return CBase64().EncodeString(userName + QLatin1Char(':') + password, false);
}

namespace {

// Body handed on to OnResponseDataAvailable between two turns of the event loop; what comes
// beyond it in the same turn is read and dropped.
constexpr qsizetype kPendingDataBytes = 64 * 1024;
// Response headers kept for GetAllResponseHeaders and the content type.
constexpr qint64 kKeptHeaderBytes = 64 * 1024;

QByteArray& trustedCertificates() {
  static QByteArray pem;
  return pem;
}

// The URL with every character outside US-ASCII written as the percent-encoded bytes of the code
// page, the way the rendered tag values already are.
QString encodeNonAscii(const QString& url) {
  QString out;
  out.reserve(url.size());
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
  flush();
  return out;
}

bool isToken(const QByteArray& method) {
  if (method.isEmpty()) return false;
  for (char c : method)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_')) return false;
  return true;
}

bool holdsLineBreak(const QByteArray& text) {
  return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

bool sameName(const QByteArray& a, QByteArrayView b) { return QByteArrayView(a).compare(b, Qt::CaseInsensitive) == 0; }

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const QString& scheme) { return scheme == QLatin1String("http") || scheme == QLatin1String("https"); }

// Whether a WWW-Authenticate value (one or more challenges) holds a Digest challenge.
bool offersDigest(const QByteArray& value) {
  static const QRegularExpression digest(QStringLiteral("(?:^|,)\\s*digest(?:\\s|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
  return digest.match(QString::fromLatin1(value)).hasMatch();
}

QString sizeText(qint64 bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
  if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes / 1024);
  return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

// curl's callbacks only take note and ask for a look from the event loop: nothing of the
// request's users runs inside curl.
struct cHttpRequest::Callbacks {
  static size_t header(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<cHttpRequest*>(user);
    const size_t length = size * count;
    QByteArray line(data, qsizetype(length));
    // curl ends the head at a line that begins with a line end, whatever follows on that line.
    const bool endOfHead = length == 0 || data[0] == '\r' || data[0] == '\n';
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    // A CR inside a line ends nothing: it reads as a blank, as HTTP asks of a recipient, so that
    // no header the server sent is taken for two.
    line.replace('\r', ' ');
    r->scheduleCheck();
    // Only the first line of an answer is its status line: a header that looks like one is none.
    if (r->answerBegins_ && line.startsWith("HTTP/")) {
      r->answerBegins_ = false;
      r->sawStatusLine_ = true;
      r->headers_.clear();
      r->headerBytes_ = 0;
      r->headDone_ = false;
      r->digestOffered_ = false;
      r->contentType_.clear();
      const QList<QByteArray> parts = line.trimmed().split(' ');
      r->status_ = parts.size() >= 2 ? parts[1].toInt() : 0;
      return length;
    }
    if (r->answerBegins_ && !r->headDone_) {
      // A SHOUTcast v1 reply, or anything else that is no HTTP answer. (Lines after a complete
      // head are the trailers of a chunked body: headers.)
      r->ending_ = Ending::NotHttp;
      return 0;
    }
    if (endOfHead) {
      r->answerBegins_ = true;
      if (r->status_ >= 100 && r->status_ <= 199) return length;  // an interim answer
      r->headDone_ = true;
      r->lastWasRedirect_ = false;
      for (const auto& [name, value] : std::as_const(r->headers_)) {
        if (sameName(name, "Content-Type")) r->contentType_ = QString::fromLatin1(value);
        if (sameName(name, "WWW-Authenticate") && offersDigest(value)) r->digestOffered_ = true;
        if (sameName(name, "Location") && isRedirect(r->status_)) {
          r->lastWasRedirect_ = true;
          r->traces_ << QStringLiteral("HTTP request redirected (%1) to ").arg(r->status_) +
                            r->trace(QString::fromLatin1(value));
        }
      }
      // The Basic value was refused and the server asks for Digest: curl has taken the server's
      // values and answers them on a second try, which no longer carries the refused value.
      if (r->status_ == 401 && r->digestOffered_ && r->customAuthorization_ && !r->answeringDigest_) {
        r->ending_ = Ending::AnswerDigest;
        return 0;
      }
      // The Digest answer was refused too: that refusal is the answer (curl, which sent the
      // answer without being asked this time, would try it again).
      if (r->status_ == 401 && r->answeringDigest_) {
        r->ending_ = Ending::Refused;
        return 0;
      }
      return length;
    }
    r->headerBytes_ += line.size();
    if (r->headerBytes_ > kKeptHeaderBytes) return length;
    if (line.startsWith(' ') || line.startsWith('\t')) {
      // A folded line goes on with the header before it; before the first header there is none
      // to go on with, and the line is dropped.
      if (!r->headers_.isEmpty()) r->headers_.last().second += ' ' + line.trimmed();
      return length;
    }
    // A line without a name is no header.
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.left(std::max<qsizetype>(colon, 0)).trimmed();
    if (!name.isEmpty()) r->headers_.append({name, line.mid(colon + 1).trimmed()});
    return length;
  }

  static size_t write(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<cHttpRequest*>(user);
    const size_t bytes = size * count;
    const qint64 length = qint64(bytes);
    // The body of a redirect that curl does not follow (one too many) says nothing yet: the
    // transfer's end does.
    if (!r->lastWasRedirect_) r->headFinal_ = true;
    r->scheduleCheck();
    r->progress();
    r->bodyBytes_ += length;
    if (r->answerBodyLimit_ > 0 && r->bodyBytes_ > r->answerBodyLimit_) {
      r->ending_ = Ending::TooLarge;
      return 0;
    }
    if (r->keptBody_.size() < kKeptBodyBytes)
      r->keptBody_.append(data, qMin<qsizetype>(qsizetype(length), kKeptBodyBytes - r->keptBody_.size()));
    if (r->pendingData_.size() < kPendingDataBytes)
      r->pendingData_.append(data, qMin<qsizetype>(qsizetype(length), kPendingDataBytes - r->pendingData_.size()));
    return size_t(length);
  }

  static int debug(CURL*, curl_infotype type, char*, size_t, void* user) {
    auto* r = static_cast<cHttpRequest*>(user);
    if (type != CURLINFO_TEXT) r->progress();
    // Every step of curl's, its last one included, says something here.
    r->scheduleCheck();
    return 0;
  }

  static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto* r = static_cast<cHttpRequest*>(user);
    if (ulnow != r->sent_) {
      r->sent_ = ulnow;
      r->scheduleCheck();
    }
    // The whole request is out: the answer's time begins.
    if (r->body_ && ulnow >= r->body_->size() && !r->answerTimer_->isActive() && r->answerTimeLimitMs_ > 0)
      r->answerTimer_->start(r->answerTimeLimitMs_);
    return 0;
  }
};

cHttpRequest::cHttpRequest(QObject* parent)
    : QObject(parent), progressTimer_(new QTimer(this)), answerTimer_(new QTimer(this)) {
  progressTimer_->setSingleShot(true);
  answerTimer_->setSingleShot(true);
  connect(progressTimer_, &QTimer::timeout, this, [this] {
    if (!active_) return;
    ending_ = Ending::NoProgress;
    fail(errorOfTransfer());
  });
  connect(answerTimer_, &QTimer::timeout, this, [this] {
    if (!active_) return;
    ending_ = Ending::AnswerTooSlow;
    fail(errorOfTransfer());
  });
}

cHttpRequest::~cHttpRequest() {
  Abort();
  transfer_.reset();
}

void cHttpRequest::setTrustedCertificates(const QByteArray& pem) { trustedCertificates() = pem; }

void cHttpRequest::setAnswerLimits(qint64 bodyBytes, int milliseconds) {
  answerBodyLimit_ = bodyBytes;
  answerTimeLimitMs_ = milliseconds;
}

std::optional<HttpError> cHttpRequest::Open(const QString& method, const QString& url) {
  Abort();
  opened_ = false;
  const QUrl parsed(encodeNonAscii(url), QUrl::TolerantMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.isRelative()) return httpError(httperror::InvalidUrl);
  if (!isWebScheme(scheme)) return httpError(httperror::UnrecognizedScheme);
  if (parsed.host().isEmpty()) return httpError(httperror::InvalidUrl);
  if (!isToken(method.toLatin1())) return httpError(httperror::InternalError);
  QUrl target = parsed;
  if (target.path().isEmpty()) target.setPath(QStringLiteral("/"));
  url_ = target.toEncoded(QUrl::RemoveFragment);
  method_ = method.toLatin1().toUpper();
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

std::optional<HttpError> cHttpRequest::SetRequestHeader(const QByteArray& name, const QByteArray& value) {
  if (!opened_) return httpError(httperror::IncorrectHandleState);
  if (name.isEmpty() || holdsLineBreak(name) || holdsLineBreak(value) || name.contains(':'))
    return httpError(httperror::InvalidHeader);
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
  body_ = body;
  if (!body_ && (method_ == "POST" || method_ == "PUT")) body_ = QByteArray();
  answeringDigest_ = false;
  customAuthorization_ = false;
  for (const auto& header : std::as_const(requestHeaders_))
    if (sameName(header.first, "Authorization")) customAuthorization_ = true;
  active_ = true;
  begin();
  return std::nullopt;
}

void cHttpRequest::begin(bool answeringChallenge) {
  closeTransfer();
  resetResponse();
  // The engine of the last request serves the next one, on a connection of its own all the
  // same; one that has answered a Digest challenge keeps the server's values, and goes.
  if (!transfer_ || !transfer_->valid() || (usedDigest_ && !answeringChallenge))
    transfer_ = std::make_unique<wininet::detail::CurlTransfer>();
  usedDigest_ = false;
  CURL* easy = transfer_->easy();
  if (!transfer_->valid()) {
    QMetaObject::invokeMethod(
        this,
        [this, id = requestId_] {
          if (id == requestId_ && active_) fail(httpError(httperror::InternalError));
        },
        Qt::QueuedConnection);
    return;
  }
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_URL, url_.constData());
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Never from HTTPS down to HTTP.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, url_.startsWith("https:") ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(kMaxRedirects));
  curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  // One request, one connection, closed with its answer: a connection that died is never a reason
  // to send twice, and none is left for the next request to take.
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
  if (!trustedCertificates().isEmpty()) {
    curl_blob blob{trustedCertificates().data(), size_t(trustedCertificates().size()), CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  } else {
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, nullptr);
  }
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);

  if (method_ == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method_ == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method_ == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method_.constData());
  }
  if (body_) {
    if (method_ != "POST") curl_easy_setopt(easy, CURLOPT_POST, 1L);
    if (method_ != "POST" && method_ != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method_.constData());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body_->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_->constData());
  }

  // The headers set; a refused Basic value does not go with the Digest answer.
  headerList_ = curl_slist_append(nullptr, "Expect:");
  bool hasAgent = false;
  for (const auto& [name, value] : std::as_const(requestHeaders_)) {
    if (sameName(name, "Host") || sameName(name, "Content-Length") || sameName(name, "Connection") ||
        sameName(name, "Expect"))
      continue;
    if (sameName(name, "Authorization") && answeringDigest_) continue;
    hasAgent = hasAgent || sameName(name, "User-Agent");
    const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
    headerList_ = curl_slist_append(headerList_, line.constData());
  }
  if (hasAgent) curl_easy_setopt(easy, CURLOPT_USERAGENT, nullptr);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_);

  curl_easy_setopt(easy, CURLOPT_USERNAME, nullptr);
  curl_easy_setopt(easy, CURLOPT_PASSWORD, nullptr);
  curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
  if (hasCredentials_) {
    userBytes_ = codepage::fromUnicode(userName_);
    passwordBytes_ = codepage::fromUnicode(password_);
    curl_easy_setopt(easy, CURLOPT_USERNAME, userBytes_.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, passwordBytes_.constData());
    // With a Basic value of its own in the headers, the request answers only a Digest challenge.
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH,
                     customAuthorization_ ? long(CURLAUTH_DIGEST) : long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
  }

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Callbacks::header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Callbacks::write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Callbacks::debug);
  curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Callbacks::progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);

  sendTotal_ = body_ ? body_->size() : 0;
  progress();
  if (!body_ && answerTimeLimitMs_ > 0) answerTimer_->start(answerTimeLimitMs_);
  transfer_->start();
  scheduleCheck();
}

void cHttpRequest::Abort() {
  ++requestId_;
  active_ = false;
  closeTransfer();
}

void cHttpRequest::closeTransfer() {
  progressTimer_->stop();
  answerTimer_->stop();
  // Stopped, the engine closes the connection at once; it is kept for the next request.
  if (transfer_) {
    transfer_->stop();
    if (digestOffered_ || answeringDigest_) usedDigest_ = true;
  }
  if (headerList_) curl_slist_free_all(headerList_);
  headerList_ = nullptr;
}

void cHttpRequest::resetResponse() {
  headDone_ = headFinal_ = started_ = sawStatusLine_ = lastWasRedirect_ = digestOffered_ = false;
  answerBegins_ = true;
  ending_ = Ending::None;
  status_ = 0;
  contentType_.clear();
  keptBody_.clear();
  pendingData_.clear();
  bodyBytes_ = headerBytes_ = 0;
  headers_.clear();
  traces_.clear();
  sent_ = reportedSent_ = -1;
}

void cHttpRequest::progress() {
  if (transferTimeoutMs_ > 0) progressTimer_->start(transferTimeoutMs_);
}

void cHttpRequest::scheduleCheck() {
  if (checkPosted_) return;
  checkPosted_ = true;
  QMetaObject::invokeMethod(this, &cHttpRequest::check, Qt::QueuedConnection);
}

void cHttpRequest::check() {
  checkPosted_ = false;
  if (!active_ || !transfer_) return;
  QPointer<cHttpRequest> self(this);
  const quint64 id = requestId_;
  auto goesOn = [&] { return self && id == requestId_ && active_; };
  for (const QString& line : std::exchange(traces_, {})) WriteDebugLine(line, 10);
  if (body_ && sent_ >= 0 && sent_ != reportedSent_) {
    reportedSent_ = sent_;
    emit OnSendProgress(sent_, sendTotal_);
    if (!goesOn()) return;
  }
  const bool done = !transfer_->running();
  if (done && ending_ == Ending::AnswerDigest) {
    answeringDigest_ = true;
    begin(true);
    return;
  }
  const bool ended =
      done && ((transfer_->result() == CURLE_OK && ending_ == Ending::None) || ending_ == Ending::Refused);
  if ((headFinal_ || (ended && headDone_)) && !started_) {
    started_ = true;
    emit OnResponseStart(status_, contentType_);
    if (!goesOn()) return;
  }
  if (!pendingData_.isEmpty()) {
    emit OnResponseDataAvailable(std::exchange(pendingData_, {}));
    if (!goesOn()) return;
  }
  if (!done) return;
  if (ended && headDone_) {
    closeTransfer();
    active_ = false;
    emit OnResponseFinished();
    return;
  }
  fail(errorOfTransfer());
}

HttpError cHttpRequest::errorOfTransfer() const {
  using namespace httperror;
  switch (ending_) {
    case Ending::TooLarge:
      return {ResponseTooLarge,
              QStringLiteral("The server's answer passed %1 and was given up").arg(sizeText(answerBodyLimit_))};
    case Ending::NotHttp:
      return httpError(InvalidServerResponse);
    case Ending::AnswerTooSlow:
    case Ending::NoProgress: {
      // A proxy that took the request and has said nothing since is named, and the server not
      // blamed.
      const int limitMs = ending_ == Ending::AnswerTooSlow ? answerTimeLimitMs_ : transferTimeoutMs_;
      if (const QString silent =
              transfer_ ? silentProxyText(transfer_->easy(), proxyOfTransfer(), limitMs / 1000.0) : QString();
          !silent.isEmpty())
        return {Timeout, silent};
      if (ending_ == Ending::NoProgress) return httpError(Timeout);
      return {Timeout, QStringLiteral("The server's answer took longer than %1 s and was given up")
                           .arg(QString::number(answerTimeLimitMs_ / 1000.0))};
    }
    default:
      break;
  }
  if (!transfer_) return httpError(ConnectionError);
  // A proxy that failed is named, and the server not blamed.
  const QString atProxy = proxyFailureText(transfer_->easy(), transfer_->result(), proxyOfTransfer());
  if (!atProxy.isEmpty())
    return {transfer_->result() == CURLE_COULDNT_RESOLVE_PROXY ? NameNotResolved : CannotConnect, atProxy};
  switch (transfer_->result()) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return httpError(NameNotResolved);
    case CURLE_COULDNT_CONNECT:
      return httpError(CannotConnect);
    case CURLE_OPERATION_TIMEDOUT:
      return httpError(Timeout);
    case CURLE_URL_MALFORMAT:
      return httpError(InvalidUrl);
    case CURLE_TOO_MANY_REDIRECTS:
      return httpError(RedirectFailed);
    case CURLE_UNSUPPORTED_PROTOCOL:
      // A redirect elsewhere than allowed (from HTTPS to HTTP), or an answer without a status line.
      if (lastWasRedirect_) return httpError(RedirectFailed);
      return httpError(sawStatusLine_ ? UnrecognizedScheme : InvalidServerResponse);
    case CURLE_WEIRD_SERVER_REPLY:
      return httpError(InvalidServerResponse);
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verify = 0;
      curl_easy_getinfo(transfer_->easy(), CURLINFO_SSL_VERIFYRESULT, &verify);
      return httpError(certificateErrorNumber(verify));
    }
    case CURLE_SSL_CONNECT_ERROR:
      return httpError(SecureChannelError);
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return httpError(SecurityFailure);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    default:
      return httpError(ConnectionError);
  }
}

QString cHttpRequest::proxyOfTransfer() const {
  char* effective = nullptr;
  curl_easy_getinfo(transfer_->easy(), CURLINFO_EFFECTIVE_URL, &effective);
  const QUrl last(QString::fromUtf8(effective ? effective : url_.constData()));
  return shownProxy(environmentProxy(last.scheme(), last.host()));
}

void cHttpRequest::fail(const HttpError& error) {
  for (const QString& line : std::exchange(traces_, {})) WriteDebugLine(line, 10);
  closeTransfer();
  active_ = false;
  WriteDebugLine(
      QStringLiteral("HTTP request ended: ") + httpErrorNumberText(error.number) + QLatin1Char(':') + error.description,
      10);
  emit OnError(error.number, error.description);
}

QString cHttpRequest::ResponseText() const {
  const qsizetype at = contentType_.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
  if (at >= 0) {
    QString charset = contentType_.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
    charset.remove(QLatin1Char('"'));
    QStringDecoder decoder(charset.toLatin1().constData());
    if (decoder.isValid()) return decoder.decode(keptBody_);
  }
  return codepage::toUnicode(keptBody_);
}

QString cHttpRequest::GetAllResponseHeaders() const {
  QString out;
  for (const auto& [name, value] : headers_)
    out += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
  return out;
}

}  // namespace kestrune
