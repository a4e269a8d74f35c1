#pragma once
// One asynchronous HTTP or HTTPS request at a time, with events: the request object that the
// HTTP and streaming-server outputs (and the custom outputs built on the HTTP output) send
// through, and the support file's upload. Open, then optionally SetCredentials and
// SetRequestHeader, then Send; the answer comes later, on the event loop, as OnResponseStart
// (status line and headers), OnResponseDataAvailable (the body as it comes, at most 64 KiB a turn
// of the event loop: what a turn brings beyond that is dropped), OnResponseFinished, or
// OnError when no HTTP response could be had (a refused connection, an unknown name, a
// certificate the system's checks refuse, a reply that is not HTTP, a connection closed without
// an answer, a time-out, an answer past its bounds). OnSendProgress counts the body going out.
//
// The transfer is libcurl's, driven on the event loop (CurlTransfer): no thread, no tick. Events
// are raised from the event loop only, never from inside curl, so a handler may open or send the
// next request at once.
//
// Opening or sending again aborts the request still running; an aborted request raises no event.
// Each request goes once, on a connection of its own: one that the server closes without an
// answer is not sent again, since a server may well have acted on it.
//
// Redirects (301, 302, 303, 307, 308) are followed, up to ten, never from HTTPS to HTTP; the
// events report the last answer. The Authorization header and the credentials go only to the
// scheme, server and port of the URL that was opened, never to another one a redirect leads to.
// A server that refuses the credentials gets them once more only when it asks for Digest; a
// refused Basic value is never sent again, nor a refused Digest answer (that refusal is reported
// without its body).
//
// An answer costs little memory whatever its size: only the first few KiB of the body are kept
// (for ResponseText), the rest is read and dropped, and an answer is given up with an error once
// its body passes the size bound or it takes longer than the time bound.
//
// Server certificates get the system's checks; proxies come from http_proxy, https_proxy,
// all_proxy and no_proxy as curl reads them (an absolute-form request for HTTP, a tunnel for
// HTTPS). A proxy that is down, unknown or refuses the tunnel is named in the error, with what it
// answered, and so is one that takes the request and never answers; the server is not blamed.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

#include "common/Secrets.h"
#include "outputs/shared/HttpErrors.h"

class QTimer;
struct curl_slist;

namespace kestrune {

namespace wininet::detail {
class CurlTransfer;
}

// The Basic authorisation value of a user name and password: Base64 of "user:password" in the
// code page, on one line whatever its length.
QString MakeBasicAuthValue(const QString& userName, const QString& password);

class cHttpRequest : public QObject {
  Q_OBJECT

 public:
  explicit cHttpRequest(QObject* parent = nullptr);
  ~cHttpRequest() override;

  // Prepares a request with the method ("GET", "POST", ...) and the URL. Characters outside
  // US-ASCII in the URL go as their code-page bytes, percent-encoded. Fails (nothing is prepared)
  // for a URL that is not a valid http:// or https:// URL with a server name.
  std::optional<HttpError> Open(const QString& method, const QString& url);
  // User name and password for the server's authentication challenge (not a proxy's).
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
  // Every response header as "Name: value" lines ended by CR LF (folded lines joined).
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

  // Certificates (PEM) that every request trusts in place of the system's own; empty: the
  // system's. For tests that run their own HTTPS server.
  static void setTrustedCertificates(const QByteArray& pem);

 signals:
  void OnResponseStart(int status, const QString& contentType);
  void OnResponseDataAvailable(const QByteArray& data);
  void OnResponseFinished();
  void OnError(qint32 errorNumber, const QString& errorDescription);
  void OnSendProgress(qint64 sent, qint64 total);

 private:
  struct Callbacks;
  enum class Ending { None, TooLarge, NotHttp, AnswerTooSlow, NoProgress, AnswerDigest, Refused };

  // Starts the transfer; `answeringChallenge`: the second try, on the same engine, which holds the
  // server's Digest values.
  void begin(bool answeringChallenge = false);
  void progress();
  void scheduleCheck();
  void check();
  void fail(const HttpError& error);
  void closeTransfer();
  void resetResponse();
  HttpError errorOfTransfer() const;
  // The proxy the transfer went through, as shownProxy gives it ("" for none).
  QString proxyOfTransfer() const;
  QString trace(const QString& text) const { return secrets::hideSecrets(text, hidden_); }

  // What was opened and set.
  QByteArray url_;
  QByteArray method_;
  bool opened_ = false;
  QList<QPair<QByteArray, QByteArray>> requestHeaders_;
  QString userName_, password_;
  bool hasCredentials_ = false;

  // The request running.
  bool active_ = false;
  quint64 requestId_ = 0;
  std::unique_ptr<wininet::detail::CurlTransfer> transfer_;
  curl_slist* headerList_ = nullptr;
  std::optional<QByteArray> body_;
  QByteArray userBytes_, passwordBytes_;
  bool checkPosted_ = false;
  bool answeringDigest_ = false;  // the second try, with curl's Digest answer
  bool customAuthorization_ = false;
  bool usedDigest_ =
      false;  // the engine holds a server's Digest values  // an Authorization header of the caller's goes first
  Ending ending_ = Ending::None;
  qint64 sent_ = -1, sendTotal_ = -1, reportedSent_ = -1;
  QStringList traces_;      // trace lines noted inside curl, written from the event loop
  QByteArray pendingData_;  // body not yet handed to OnResponseDataAvailable
  QTimer* progressTimer_;
  QTimer* answerTimer_;

  // The answer being read (the last one of redirects and challenges).
  bool headDone_ = false;   // its headers are complete
  bool headFinal_ = false;  // and it is the one the events report (its body has begun, or it ended)
  bool started_ = false;    // OnResponseStart raised for the running request
  bool sawStatusLine_ = false;
  bool answerBegins_ = true;  // the next header line is an answer's status line
  bool lastWasRedirect_ = false;
  bool digestOffered_ = false;
  int status_ = 0;
  QString contentType_;
  QByteArray keptBody_;
  qint64 bodyBytes_ = 0;
  qint64 headerBytes_ = 0;
  QList<QPair<QByteArray, QByteArray>> headers_;

  QStringList hidden_;
  int transferTimeoutMs_ = kDefaultTransferTimeoutMs;
  qint64 answerBodyLimit_ = kDefaultAnswerBodyLimit;
  int answerTimeLimitMs_ = kDefaultAnswerTimeLimitMs;
};

}  // namespace kestrune
