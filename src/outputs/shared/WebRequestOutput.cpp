/*
 * Sends texts as HTTP requests through one reused request object and turns its signals into a
 * status, a status text and a call to the service. sendPieces cuts and filters a rendered text and
 * gives each piece to the caller's function, which can build a Request for send(). The answer
 * comes later from the event loop, in responseStart, responseFinished or error. lastSentText,
 * requestText_ and delivered_ work together across these steps: they decide whether the same text
 * may be skipped at the next update.
 */
#include "outputs/shared/WebRequestOutput.h"

#include "common/DebugLog.h"
#include "common/Secrets.h"
#include "outputs/shared/SendPieces.h"
#include "platform/EventWait.h"
#include "service/OutputKinds.h"

namespace kestrune {

WebRequestOutput::WebRequestOutput(iKIVOutput& owner, const QString& className)
    : owner_(owner), className_(className), request_(std::make_unique<cHttpRequest>()) {
  // The request object is also the context of its connections, so the lambdas that hold `this` end
  // with it.
  QObject::connect(request_.get(), &cHttpRequest::OnResponseStart, request_.get(),
                   [this](int httpStatus, const QString& contentType) { responseStart(httpStatus, contentType); });
  QObject::connect(request_.get(), &cHttpRequest::OnResponseFinished, request_.get(), [this] { responseFinished(); });
  QObject::connect(request_.get(), &cHttpRequest::OnError, request_.get(),
                   [this](qint32 number, const QString& description) { error(number, description); });
}

WebRequestOutput::~WebRequestOutput() {
  request_->Abort();
  serviceCallback.reset();
}

void WebRequestOutput::start(iKIVOutputCallback* callback, bool ok) {
  serviceCallback.reset(callback);
  statusText = QStringLiteral("OK");
  lastSentText.clear();
  if (ok) status = outputstatus::OK;
}

void WebRequestOutput::stop() {
  lastSentText.clear();
  serviceCallback.reset();
}

void WebRequestOutput::prepare() {
  // Only an output that is off is changed; the status of a running request or an earlier error
  // stays.
  if (status != outputstatus::Off) return;
  status = outputstatus::OK;
  statusText = QStringLiteral("OK");
}

QString WebRequestOutput::trace(const QString& text) const { return secrets::hideSecrets(text, secrets_); }

bool WebRequestOutput::send(const Request& r) {
  const QString routine = className_ + QStringLiteral(":SendHTTPRequest");
  WriteDebugLine(QStringLiteral("Start ") + routine, 10, indent::In);
  // A request still waiting for its answer is given up; its text was not taken yet.
  if (request_->InProgress() && !delivered_ && lastSentText == requestText_) lastSentText.clear();
  request_->Abort();
  status = outputstatus::Connecting;
  // The check above needs the previous request's text and delivered_, so they are replaced only
  // now. The secrets must be set before the first trace() below, which masks with them.
  requestText_ = r.text;
  delivered_ = false;
  secrets_ = r.secrets;
  request_->setHiddenTexts(secrets_);

  WriteDebugLine(QStringLiteral("Opening ") + trace(r.shownUrl), 10);
  // Open clears the headers and credentials of the request before, so both have to be set after
  // it.
  if (const auto failure = request_->Open(r.method, r.url)) {
    status = outputstatus::Error;
    statusText =
        trace(QStringLiteral("Error opening URL '") + r.shownUrl + QStringLiteral("', error: ") + failure->description);
    WriteDebugLine(QStringLiteral("Exit ") + routine + QStringLiteral(" - Failed to open request URL ") + statusText,
                   10, indent::Out);
    return false;
  }
  std::optional<HttpError> failure;
  // The header sends the Basic value with the first request, without waiting to be asked; the
  // credentials let the request object answer a server that refuses it and offers Digest.
  if (r.authenticate) {
    WriteDebugLine(QStringLiteral("Setting Credentials username=") + r.userName, 10);
    request_->SetCredentials(r.userName, r.password);
    failure =
        request_->SetRequestHeader("Authorization", "Basic " + MakeBasicAuthValue(r.userName, r.password).toLatin1());
  }
  // The first header refused ends the attempt: the later ones are passed over and Send is not
  // called.
  for (const auto& [name, value] : r.headers)
    if (!failure) failure = request_->SetRequestHeader(name, value);
  if (!failure) {
    if (r.body) WriteDebugLine(QStringLiteral("Sending POST data: ") + trace(r.bodyTrace), 10);
    failure = request_->Send(r.body);
  }
  if (failure) {
    status = outputstatus::Error;
    statusText = QStringLiteral("Error sending URL request '") + r.shownUrl + QStringLiteral("', error: ") +
                 failure->description;
    WriteDebugLine(
        QStringLiteral("Exit ") + routine + QStringLiteral(" - Failed to Send URL request ") + trace(statusText), 10,
        indent::Out);
    return false;
  }
  WriteDebugLine(QStringLiteral("Finish ") + routine, 10, indent::Out);
  return true;
}

bool WebRequestOutput::sendPieces(const QString& text, qint32 mode, bool onlySendNew, bool sendEmpty,
                                  const std::function<bool(const QString&)>& sendOne) {
  bool anySent = false;
  bool lastSendFailed = false;
  // The wait below runs events, and one of them may destroy this object and its request. After
  // that only locals may be touched, which is why the loop returns at once.
  QPointer<cHttpRequest> alive(request_.get());
  // A piece never begins with "####" (it ends at the first one), so it is the request text.
  for (const QString& requestText : splitSendPieces(text)) {
    // The comparison is with the piece just before, not with the whole text: "A####A" sends A
    // once, while "A####B" sent twice goes out in full both times, since B is the last text when A
    // comes round again.
    if (mode != updatemode::Forced && onlySendNew && requestText.compare(lastSentText, Qt::CaseInsensitive) == 0)
      continue;
    if (requestText.isEmpty() && !sendEmpty) continue;
    if (anySent) {
      // Answers to the earlier piece arrive meanwhile.
      if (waitUntil([] { return false; }, kPieceIntervalMs, alive) == WaitResult::GuardDestroyed) return anySent;
    }
    const bool sent = sendOne(requestText);
    // Set after sendOne: a send() in there clears lastSentText when it gives up an unanswered
    // request with that text, and would wipe the new entry if the same text were forced again.
    lastSentText = requestText;
    lastSendFailed = !sent;
    anySent = anySent || sent;
  }
  // A text that could not even be sent is not the text the server has.
  if (lastSendFailed) lastSentText.clear();
  return anySent;
}

void WebRequestOutput::forgetFailedText() {
  if (lastSentText == requestText_) lastSentText.clear();
}

void WebRequestOutput::callBack(bool traced) {
  // An answer can still arrive after stop(), which drops the callback but not the request; the
  // status is updated then without telling anyone.
  if (!serviceCallback) return;
  if (traced) WriteDebugLine(QStringLiteral("Calling ServiceCallback.UpdateStatusDisplay"), 10);
  serviceCallback.UpdateStatusDisplay(&owner_);
}

void WebRequestOutput::responseStart(int httpStatus, const QString& contentType) {
  const QString handler = className_ + QStringLiteral(":hHTTPReq_OnResponseStart");
  WriteDebugLine(QStringLiteral("Start ") + handler + QLatin1Char(' ') + QString::number(httpStatus) +
                     QLatin1Char(',') + contentType,
                 10, indent::In);
  if (httpStatus >= 200 && httpStatus <= 299) {
    status = outputstatus::OK;
    statusText = QStringLiteral("OK");
    if (!contentType.startsWith(QLatin1String("text/"), Qt::CaseInsensitive))
      statusText += QStringLiteral(" - received as ") + contentType;
    // The success status alone settles this, before the body is complete; error() relies on it
    // when the rest of the answer fails.
    delivered_ = true;
  } else {
    status = outputstatus::Error;
    statusText = QStringLiteral("HTTP Error ") + QString::number(httpStatus);
    forgetFailedText();
  }
  callBack(true);
  WriteDebugLine(QStringLiteral("Finish ") + handler, 10, indent::Out);
}

void WebRequestOutput::responseFinished() {
  WriteDebugLine(QStringLiteral("Event ") + className_ + QStringLiteral(":hHTTPReq_OnResponseFinished"), 10);
  const int httpStatus = request_->Status();
  // responseStart has already set the error status from the head alone. With the body complete,
  // the short "HTTP Error 404" is extended by the server's own words, masked because an answer may
  // repeat a secret, and the display is told again.
  if (httpStatus >= 300) {
    statusText = trace(QStringLiteral("HTTP Error ") + QString::number(httpStatus) + QStringLiteral(": ") +
                       request_->ResponseText());
    callBack(false);
  }
  WriteDebugLine(QStringLiteral("HTTP Response Full Headers:") + trace(request_->GetAllResponseHeaders()), 10);
}

void WebRequestOutput::error(qint32 number, const QString& description) {
  const QString handler = className_ + QStringLiteral(":hHTTPReq_OnError");
  WriteDebugLine(QStringLiteral("Start ") + handler, 10, indent::In);
  // Calling an empty std::function throws, so it is tested before use.
  if (errorMeansOK && errorMeansOK(number)) {
    status = outputstatus::OK;
    statusText = QStringLiteral("OK");
    delivered_ = true;
  } else {
    status = outputstatus::Error;
    statusText = httpErrorNumberText(number) + QLatin1Char(':') + description;
    // An answer given up after its success status still means the server took the text.
    if (!delivered_) forgetFailedText();
  }
  callBack(true);
  WriteDebugLine(QStringLiteral("Finish ") + handler, 10, indent::Out);
}

QString WebRequestOutput::statusString(qint32& colour, bool showsConnected) const {
  // Yellow holds for the cases that set no colour of their own.
  colour = statuscolour::Yellow;
  switch (status) {
    case outputstatus::Off:
    case outputstatus::Connecting:
    case outputstatus::Starting:
    case outputstatus::Paused:
    case outputstatus::Stopping:
    case outputstatus::Stopped:
      return standardStatusText(status);
    case outputstatus::Connected:
      return showsConnected ? standardStatusText(status) : standardStatusText(-1);
    case outputstatus::OK:
      colour = statuscolour::White;
      return statusText;
    case outputstatus::Error:
      colour = statuscolour::Red;
      // `status` is public and can be set without a text, so an error without one falls back to
      // the standard wording.
      return statusText.isEmpty() ? standardStatusText(outputstatus::Error) : statusText;
    default:
      return standardStatusText(-1);
  }
}

}  // namespace kestrune
