#include "outputs/web/cHttpRequest.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QUrl>

#include "common/DebugLog.h"
#include "common/UrlCoding.h"
#include "platform/CodePage.h"

namespace kestrune {

QString maskSecrets(QString text, const QStringList& secrets) {
  for (const QString& secret : secrets) {
    if (secret.isEmpty()) continue;
    text.replace(secret, kPasswordMask);
    for (const QString& encoded : {URLEncode(secret, false), URLEncode(secret, true),
                                   QString::fromLatin1(QUrl::toPercentEncoding(secret))}) {
      if (encoded != secret) text.replace(encoded, kPasswordMask, Qt::CaseInsensitive);
    }
  }
  return text;
}

namespace {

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

// Qt's network errors that still come with a full HTTP response (a 404, a 401 that the
// credentials did not satisfy, a 500): those are answers, not failures of the request.
bool isHttpStatusError(QNetworkReply::NetworkError e) {
  return e == QNetworkReply::NoError || (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
         (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

}  // namespace

cHttpRequest::cHttpRequest(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {
  connect(manager_, &QNetworkAccessManager::authenticationRequired, this, &cHttpRequest::authenticationRequired);
}

cHttpRequest::~cHttpRequest() { Abort(); }

std::optional<HttpError> cHttpRequest::Open(const QString& method, const QString& url) {
  Abort();
  opened_ = false;
  const QUrl parsed(encodeNonAscii(url), QUrl::TolerantMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.isRelative()) return httpError(httperror::InvalidUrl);
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return httpError(httperror::UnrecognizedScheme);
  if (parsed.host().isEmpty()) return httpError(httperror::InvalidUrl);
  if (!isToken(method.toLatin1())) return httpError(httperror::InternalError);
  request_ = QNetworkRequest(parsed);
  request_.setTransferTimeout(transferTimeoutMs_);
  method_ = method.toLatin1();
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
  if (name.isEmpty() || holdsLineBreak(name) || holdsLineBreak(value)) return httpError(httperror::InvalidHeader);
  request_.setRawHeader(name, value);
  return std::nullopt;
}

std::optional<HttpError> cHttpRequest::Send(const std::optional<QByteArray>& body) {
  if (!opened_) return httpError(httperror::IncorrectHandleState);
  Abort();
  resetResponse();
  credentialsOffered_ = false;
  QNetworkReply* reply;
  if (body)
    reply = manager_->sendCustomRequest(request_, method_, *body);
  else if (method_ == "POST" || method_ == "PUT")
    reply = manager_->sendCustomRequest(request_, method_, QByteArray());
  else
    reply = manager_->sendCustomRequest(request_, method_);
  if (!reply) return httpError(httperror::InternalError);
  reply_ = reply;
  connect(reply, &QNetworkReply::metaDataChanged, this, &cHttpRequest::responseHeaders);
  connect(reply, &QNetworkReply::readyRead, this, &cHttpRequest::responseData);
  connect(reply, &QNetworkReply::finished, this, &cHttpRequest::responseFinished);
  connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>& errors) {
    if (reply == reply_) sslErrors_ = errors;
  });
  return std::nullopt;
}

void cHttpRequest::Abort() {
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
}

void cHttpRequest::resetResponse() {
  sslErrors_.clear();
  started_ = false;
  status_ = 0;
  contentType_.clear();
  body_.clear();
  headers_.clear();
}

void cHttpRequest::responseHeaders() {
  QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply || reply != reply_ || started_) return;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return;
  const int code = status.toInt();
  // A redirect that Qt follows is not the answer yet.
  if (code >= 300 && code < 400 && reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) return;
  beginResponse(reply, code);
}

void cHttpRequest::beginResponse(QNetworkReply* reply, int status) {
  started_ = true;
  status_ = status;
  contentType_ = QString::fromLatin1(reply->rawHeader("Content-Type"));
  headers_ = reply->rawHeaderPairs();
  emit OnResponseStart(status_, contentType_);
}

void cHttpRequest::responseData() {
  QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply || reply != reply_) return;
  if (!started_) {
    // Headers that came without their own notification.
    QPointer<cHttpRequest> self(this);
    responseHeaders();
    if (!self || reply != reply_) return;
  }
  const QByteArray data = reply->readAll();
  if (data.isEmpty()) return;
  body_ += data;
  emit OnResponseDataAvailable(data);
}

void cHttpRequest::responseFinished() {
  QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply || reply != reply_) return;
  const QNetworkReply::NetworkError error = reply->error();
  const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
  QPointer<cHttpRequest> self(this);
  if (hasStatus && isHttpStatusError(error)) {
    if (!started_) {
      responseHeaders();
      if (!self || reply != reply_) return;
      if (!started_) {  // a redirect status that was not followed
        beginResponse(reply, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        if (!self || reply != reply_) return;
      }
    }
    const QByteArray rest = reply->readAll();
    if (!rest.isEmpty()) {
      body_ += rest;
      emit OnResponseDataAvailable(rest);
      if (!self || reply != reply_) return;
    }
    reply_ = nullptr;
    reply->deleteLater();
    emit OnResponseFinished();
    return;
  }
  const HttpError e = httpErrorForReply(error, sslErrors_, error == QNetworkReply::OperationCanceledError);
  WriteDebugLine(QStringLiteral("HTTP request failed: ") + maskSecrets(reply->errorString(), hidden_), 10);
  reply_ = nullptr;
  reply->deleteLater();
  emit OnError(e.number, e.description);
}

void cHttpRequest::authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator) {
  if (reply != reply_ || !hasCredentials_ || credentialsOffered_) return;
  credentialsOffered_ = true;
  authenticator->setUser(userName_);
  authenticator->setPassword(password_);
}

QString cHttpRequest::ResponseText() const {
  const qsizetype at = contentType_.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
  if (at >= 0) {
    QString charset = contentType_.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
    charset.remove(QLatin1Char('"'));
    QStringDecoder decoder(charset.toLatin1().constData());
    if (decoder.isValid()) return decoder.decode(body_);
  }
  return codepage::toUnicode(body_);
}

QString cHttpRequest::GetAllResponseHeaders() const {
  QString out;
  for (const auto& [name, value] : headers_)
    out += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
  return out;
}

}  // namespace kestrune
