#pragma once
// One asynchronous HTTP or HTTPS request at a time, with events: the request object that the
// HTTP and streaming-server outputs (and the custom outputs built on the HTTP output) send
// through. Open, then optionally SetCredentials and SetRequestHeader, then Send; the answer comes
// later, on the event loop, as OnResponseStart (status line and headers), OnResponseDataAvailable
// (each part of the body), OnResponseFinished, or OnError when no HTTP response could be had
// (a refused connection, an unknown name, a certificate the standard checks refuse, a reply that
// is not HTTP, a time-out).
//
// Opening or sending again aborts the request still running; an aborted request raises no event.
// Server certificates get Qt's standard checks; redirects, proxies and the client's own headers
// are Qt's defaults.
#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <optional>

#include "outputs/web/HttpErrors.h"

class QNetworkAccessManager;
class QNetworkReply;
class QAuthenticator;

namespace kestrune {

// What trace lines and status texts show in place of a password.
inline constexpr QLatin1StringView kPasswordMask{"********"};

// `text` with every non-empty one of `secrets` (as typed, and percent-encoded as a URL would
// carry it) replaced by the mask.
QString maskSecrets(QString text, const QStringList& secrets);

class cHttpRequest : public QObject {
  Q_OBJECT

 public:
  explicit cHttpRequest(QObject* parent = nullptr);
  ~cHttpRequest() override;

  // Prepares a request with the method ("GET", "POST", ...) and the URL. Characters outside
  // US-ASCII in the URL go as their code-page bytes, percent-encoded. Fails (nothing is prepared)
  // for a URL that is not a valid http:// or https:// URL with a server name.
  std::optional<HttpError> Open(const QString& method, const QString& url);
  // User name and password for the server's authentication challenge (not a proxy's): answered
  // once per request; a server that refuses them again gets its 401 through to the events.
  void SetCredentials(const QString& userName, const QString& password);
  // Fails for a name or value that holds a line break or a NUL.
  std::optional<HttpError> SetRequestHeader(const QByteArray& name, const QByteArray& value);
  // Starts the request; with a body it is sent as it stands (a POST without one sends an empty
  // body). Fails when nothing was opened.
  std::optional<HttpError> Send(const std::optional<QByteArray>& body = std::nullopt);
  // Cancels the request in progress, if any, without raising its events.
  void Abort();
  bool InProgress() const { return reply_ != nullptr; }

  // The response of the last request (status 0 before a status line came).
  int Status() const { return status_; }
  // The body as text: in the charset that the content type names, else in the code page.
  QString ResponseText() const;
  // Every response header as "Name: value" lines ended by CR LF.
  QString GetAllResponseHeaders() const;

  // Texts that the request's own trace lines never show (a password).
  void setHiddenTexts(const QStringList& texts) { hidden_ = texts; }
  // A request that makes no progress for this long fails with a time-out (0: never).
  void setTransferTimeout(int milliseconds) { transferTimeoutMs_ = milliseconds; }
  static constexpr int kDefaultTransferTimeoutMs = 60000;

 signals:
  void OnResponseStart(int status, const QString& contentType);
  void OnResponseDataAvailable(const QByteArray& data);
  void OnResponseFinished();
  void OnError(qint32 errorNumber, const QString& errorDescription);

 private:
  void responseHeaders();
  // Takes the status line and headers of `reply` as the answer and raises OnResponseStart.
  void beginResponse(QNetworkReply* reply, int status);
  void responseData();
  void responseFinished();
  void authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
  void resetResponse();

  QNetworkAccessManager* manager_;
  QNetworkRequest request_;
  QByteArray method_;
  bool opened_ = false;
  QString userName_, password_;
  bool hasCredentials_ = false;
  bool credentialsOffered_ = false;
  QPointer<QNetworkReply> reply_;
  QList<QSslError> sslErrors_;
  bool started_ = false;  // OnResponseStart raised for the running request
  int status_ = 0;
  QString contentType_;
  QByteArray body_;
  QList<QPair<QByteArray, QByteArray>> headers_;
  QStringList hidden_;
  int transferTimeoutMs_ = kDefaultTransferTimeoutMs;
};

}  // namespace kestrune
