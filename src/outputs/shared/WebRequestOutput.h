#pragma once
// What the HTTP output and the streaming-server output share: their one request object, the
// status with its text, the text sent last, the callback they were started with, the building
// and sending of one request, the handling of its answer and the sending of a rendered text
// piece by piece. Each output owns one and fills in its own requests.
//
// A text counts as sent only once the server has taken it: when a request fails (it could not be
// sent, no answer came, the answer was an HTTP error) or is aborted before its answer, the last
// sent text is forgotten again if it is that request's text, so the next update sends it anew
// instead of skipping it as unchanged. A success status counts as taken, also when the rest of
// that answer is then given up.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "outputs/shared/cHttpRequest.h"
#include "service/iKIVOutputCallback.h"

namespace kestrune {

class iKIVOutput;

class WebRequestOutput {
 public:
  // `className` names the output class in the trace lines ("cHTTPOutput"); `owner` is what the
  // callback is told about.
  WebRequestOutput(iKIVOutput& owner, const QString& className);
  ~WebRequestOutput();
  WebRequestOutput(const WebRequestOutput&) = delete;
  WebRequestOutput& operator=(const WebRequestOutput&) = delete;

  qint32 status = 0;
  QString statusText;
  QString lastSentText;
  OutputCallbackRef serviceCallback;

  // An error of the request layer that still means the server took the text (the SHOUTcast v1
  // reply, which is not HTTP); none by default.
  std::function<bool(qint32 errorNumber)> errorMeansOK;

  struct Request {
    QString method = QStringLiteral("GET");
    QString url;       // as it is sent
    QString shownUrl;  // as traces and status texts quote it (a password in it masked)
    QString text;      // the text the request carries, for the last-sent bookkeeping
    bool authenticate = false;
    QString userName, password;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;  // none: no body
    QString bodyTrace;               // traced as "Sending POST data: " when there is a body
    QStringList secrets;             // never shown in a trace or status text: the output's knownSecrets
  };

  // The contract's start, stop and prepare as both outputs do them: a start keeps the callback,
  // makes the status text "OK" (the status 4 too when `ok`) and forgets the last sent text; a stop
  // forgets the text and the callback, and leaves the status and a running request alone;
  // preparing an output that was never started makes it 4 "OK".
  void start(iKIVOutputCallback* callback, bool ok);
  void stop();
  void prepare();

  // Aborts the request still running, sets status 1 and sends `request`; true when it was opened
  // and sent without an error (the answer comes later), else status 5 with the reason.
  bool send(const Request& request);

  // Sends `text` cut at "####" (splitSendPieces); a piece equal to the last
  // sent text (without regard to case) is skipped unless the mode is the forced one or
  // `onlySendNew` is off, an empty piece unless `sendEmpty`; after a piece that was sent, the
  // next one waits half a second. True when at least one piece was sent.
  bool sendPieces(const QString& text, qint32 mode, bool onlySendNew, bool sendEmpty,
                  const std::function<bool(const QString&)>& sendOne);

  // The status text and colour. Without `showsConnected`, status 2 is "Unknown" like any code
  // the output does not use.
  QString statusString(qint32& colour, bool showsConnected) const;

  static constexpr int kPieceIntervalMs = 500;

 private:
  void responseStart(int httpStatus, const QString& contentType);
  void responseFinished();
  void error(qint32 number, const QString& description);
  void callBack(bool traced);
  void forgetFailedText();
  QString trace(const QString& text) const;

  iKIVOutput& owner_;
  QString className_;
  std::unique_ptr<cHttpRequest> request_;
  QString requestText_;
  QStringList secrets_;
  bool delivered_ = false;
};

}  // namespace kestrune
