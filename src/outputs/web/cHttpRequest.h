#pragma once
// One asynchronous HTTP or HTTPS request at a time, with events: the request object that the
// HTTP and streaming-server outputs (and the custom outputs built on the HTTP output) send
// through. Open, then optionally SetCredentials and SetRequestHeader, then Send; the answer comes
// later, on the event loop, as OnResponseStart (status line and headers), OnResponseDataAvailable
// (each part of the body), OnResponseFinished, or OnError when no HTTP response could be had
// (a refused connection, an unknown name, a certificate the standard checks refuse, a reply that
// is not HTTP, a connection closed without an answer, a time-out, an answer past its bounds).
//
// Opening or sending again aborts the request still running; an aborted request raises no event.
// Each request goes once, on a connection of its own: one that the server closes without an
// answer is not sent again, since a server may well have acted on it.
//
// Redirects (301, 302, 303, 307, 308) are followed, up to ten, never from HTTPS to HTTP; the
// events report the last answer. The Authorization header and the credentials go only to the
// scheme, server and port of the URL that was opened, never to another one a redirect leads to.
//
// An answer costs little memory whatever its size: only the first few KiB of the body are kept
// (for ResponseText), the rest is read and dropped, and an answer is given up with an error once
// its body passes the size bound or it takes longer than the time bound.
//
// Server certificates get Qt's standard checks; proxies are Qt's defaults.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

#include "outputs/web/HttpErrors.h"
#include "outputs/web/HttpResponseParser.h"

class QSslSocket;
class QTimer;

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
  bool InProgress() const { return active_; }

  // The response of the last request (status 0 before a status line came).
  int Status() const { return status_; }
  // The start of the body as text: in the charset that the content type names, else in the code
  // page.
  QString ResponseText() const;
  // Every response header as "Name: value" lines ended by CR LF.
  QString GetAllResponseHeaders() const;

  // Texts that the request's own trace lines never show (a password).
  void setHiddenTexts(const QStringList& texts) { hidden_ = texts; }
  // A request that makes no progress for this long fails with a time-out (0: never).
  void setTransferTimeout(int milliseconds) { transferTimeoutMs_ = milliseconds; }
  int transferTimeout() const { return transferTimeoutMs_; }
  static constexpr int kDefaultTransferTimeoutMs = 60000;
  // The bounds of an answer: the bytes of its body, and the time from the end of the request to
  // the end of the answer.
  void setAnswerLimits(qint64 bodyBytes, int milliseconds);
  static constexpr qint64 kDefaultAnswerBodyLimit = 4 * 1024 * 1024;
  static constexpr int kDefaultAnswerTimeLimitMs = 60000;
  // How much of a body is kept for ResponseText.
  static constexpr qsizetype kKeptBodyBytes = 4096;
  static constexpr int kMaxRedirects = 10;

 signals:
  void OnResponseStart(int status, const QString& contentType);
  void OnResponseDataAvailable(const QByteArray& data);
  void OnResponseFinished();
  void OnError(qint32 errorNumber, const QString& errorDescription);

 private:
  struct Origin {
    QString scheme, host;
    int port = 0;
    bool operator==(const Origin&) const = default;
  };
  static Origin originOf(const QUrl& url);

  void connectHop();
  void writeRequest();
  QByteArray requestTarget() const;
  void bytesWritten(qint64 bytes);
  void readAvailable();
  void connectionEnded();
  void socketError(int error);
  // Takes one read of the connection; false when the request ended or moved on meanwhile.
  bool take(const QByteArray& data);
  void headReceived();
  void followRedirect();
  // Answers a server's refusal with the credentials, once; false when it cannot be answered.
  bool resendWithCredentials();
  void bodyReceived(const QByteArray& data);
  void responseComplete();
  void progress();
  void fail(const HttpError& error);
  void closeConnection();
  void resetResponse();

  // What was opened and set.
  QUrl url_;
  QByteArray method_;
  bool opened_ = false;
  QList<QPair<QByteArray, QByteArray>> requestHeaders_;
  QString userName_, password_;
  bool hasCredentials_ = false;

  // The request running: its hop (the URL after redirects), method and body.
  bool active_ = false;
  quint64 requestId_ = 0;
  Origin origin_;
  QUrl hopUrl_;
  QByteArray hopMethod_;
  std::optional<QByteArray> hopBody_;
  QByteArray challengeAnswer_;  // an Authorization value that answers the server's challenge
  bool challengeAnswered_ = false;
  int redirects_ = 0;
  QSslSocket* socket_ = nullptr;
  bool connected_ = false;
  qint64 unwritten_ = 0;
  QList<QSslError> sslErrors_;
  std::unique_ptr<HttpResponseParser> parser_;
  QTimer* progressTimer_;
  QTimer* answerTimer_;

  // The answer.
  bool started_ = false;  // OnResponseStart raised for the running request
  int status_ = 0;
  QString contentType_;
  QByteArray body_;
  qint64 bodyBytes_ = 0;
  QList<QPair<QByteArray, QByteArray>> headers_;

  QStringList hidden_;
  int transferTimeoutMs_ = kDefaultTransferTimeoutMs;
  qint64 answerBodyLimit_ = kDefaultAnswerBodyLimit;
  int answerTimeLimitMs_ = kDefaultAnswerTimeLimitMs;
};

}  // namespace kestrune
