// Uploading the support file to the installation's destination: an FTP folder (the FTP transfer
// class, under a temporary name that becomes the file's own once the server has all of it) or an
// HTTP(S) address that takes a form POST.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include "common/FileSystemTools.h"
#include "common/Secrets.h"
#include "outputs/file/WinInet.h"
#include "outputs/shared/ServerName.h"
#include "outputs/shared/cHttpRequest.h"
#include "platform/Clock.h"
#include "platform/EventWait.h"
#include "supportfile/SupportFileEvents.h"
#include "supportfile/SupportFileGenerator.h"
#include "supportfile/SupportSettings.h"

namespace kestrune {

namespace {

// None covers an address that cannot be used at all; Upload turns it into kNoDestination before
// anything else is checked.
enum class Scheme { None, Ftp, Http };

// The host test matters because a bare "server/folder" still parses as a valid relative URL;
// having no host, it gives None. A scheme outside the three compared here, such as "ftps", gives
// None too.
Scheme schemeOf(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return Scheme::None;
  const QString s = url.scheme().toLower();
  if (s == QLatin1String("ftp")) return Scheme::Ftp;
  if (s == QLatin1String("http") || s == QLatin1String("https")) return Scheme::Http;
  return Scheme::None;
}

// One form field of a multipart body; the value goes as UTF-8.
void appendField(QByteArray& body, const QByteArray& boundary, const char* name, const QString& value) {
  // The blank line ends the part's header and the closing line break lets the next boundary start
  // on its own line. The name goes between the quotes unescaped, so pass plain literals.
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + QByteArray(name) + "\"\r\n\r\n";
  body += value.toUtf8() + "\r\n";
}

QByteArray quotedFileName(const QString& name) {
  QByteArray bytes = name.toUtf8();
  // Backslashes are doubled first; done after the quotes, the step would double the backslashes
  // just put before them. So a"b becomes a\"b. A line break would end the header early, hence the
  // spaces.
  bytes.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
  return '"' + bytes + '"';
}

}  // namespace

// The address and e-mail checks return without any event, while a missing archive raises
// UploadFailed. After UploadStarted, an upload ends with UploadFinished, with UploadFailed, or,
// when cancelled, with the return code alone.
int SupportFileGenerator::Upload(const QString& source, const QString& customerId, const QString& customerName,
                                 QString& reply) {
  reply.clear();
  const Scheme scheme = schemeOf(QUrl(source.trimmed()));
  if (scheme == Scheme::None) return kNoDestination;
  if (!ContactPerson::isValidEmailAddress(contact_.emailAddress)) return kInvalidEmailAddress;
  const QFileInfo archive(generated_);
  if (generated_.isEmpty() || !archive.isFile()) {
    if (events_) events_->UploadFailed(0, QStringLiteral("no Support File has been made"));
    return kUploadFailed;
  }
  // A file of exactly 10485760 bytes passes without a warning. With no events object nobody could
  // refuse, so the upload simply goes on.
  if (archive.size() > kLargeFileSize && events_) {
    bool cancel = false;
    events_->Warning(kLargeFileWarning, cancel);
    if (cancel) return kUploadCancelled;
  }
  if (events_) events_->UploadStarted();
  return scheme == Scheme::Ftp ? uploadFtp(source.trimmed(), reply)
                               : uploadHttp(source.trimmed(), customerId, customerName, reply);
}

int SupportFileGenerator::uploadFtp(const QString& source, QString& reply) {
  const QUrl url(source);
  // As in ftp:// addresses, the path is relative to the folder the server logs the user on in.
  QString folder = url.path(QUrl::FullyDecoded);
  while (folder.startsWith(QLatin1Char('/'))) folder.remove(0, 1);
  // An empty path stays empty, otherwise the destination would get a second slash after the
  // server. "/in/box" ends up as "in/box/", giving "host:21/in/box/" plus the archive's file name.
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QString server = urlHost(url.host(QUrl::FullyDecoded)) + QLatin1Char(':') + QString::number(url.port(21));
  const QString destination = server + QLatin1Char('/') + folder + FileSystemTools::FileNameOf(generated_);

  QString user = supportsettings::uploadUserName();
  if (user.isEmpty()) user = QStringLiteral("anonymous");
  cWinINET ftp;
  // The handler sets the transfer's own cancel flag through the reference, which is how Stop
  // reaches the running UploadFile call.
  QObject::connect(&ftp, &cWinINET::UploadProgress, [this](int percentage, bool& cancel) {
    if (events_) events_->UploadProgress(float(percentage), cancel);
  });
  // The bar stays full while a slow server takes in the rest; Stop still ends the upload.
  QObject::connect(&ftp, &cWinINET::UploadConfirming, [this](bool& cancel) {
    if (events_) events_->UploadProgress(100, cancel);
  });
  const int result =
      ftp.UploadFile(generated_, destination, user, supportsettings::uploadPassword(), nullptr, nullptr, true, true);
  // Taken before the switch because the failure branch both quotes it and judges from it whether
  // the server was reached.
  reply = ftp.GetLastInternetResponse();
  switch (result) {
    case cWinINET::UploadSuccessful:
      if (events_) events_->UploadFinished();
      return kUploaded;
    case cWinINET::UserCancelled:
      return kUploadCancelled;
    default: {
      QString why = cWinINET::GetUploadResultDescription(result);
      if (!reply.trimmed().isEmpty()) why += QStringLiteral(" (") + reply.trimmed() + QLatin1Char(')');
      if (events_) events_->UploadFailed(result, why);
      // A server that answered (a refused log-on, for instance) was reached: that is no missing
      // connection.
      static const QRegularExpression serverReply(QStringLiteral("^\\d{3}[ -]"), QRegularExpression::MultilineOption);
      // The multiline option lets the code stand at the start of any line of the reply. With "530
      // Login incorrect", UnableToConnect becomes kUploadFailed; with an empty reply it becomes
      // kNoConnection.
      const bool reached = serverReply.match(reply).hasMatch();
      const bool unreachable =
          result == cWinINET::NoInternetConnection || (result == cWinINET::UnableToConnect && !reached);
      return unreachable ? kNoConnection : kUploadFailed;
    }
  }
}

// The complete body is built in memory and sent; signals then record the outcome in local
// variables while waitUntil holds this method until an answer, an error or a cancel. Only
// afterwards is the outcome turned into events and a result.
int SupportFileGenerator::uploadHttp(const QString& source, const QString& customerId, const QString& customerName,
                                     QString& reply) {
  QFile file(generated_);
  if (!file.open(QIODevice::ReadOnly)) {
    if (events_) events_->UploadFailed(0, file.errorString());
    return kUploadFailed;
  }
  // A fresh random part for each upload makes it practically impossible for the archive's bytes to
  // contain the boundary, which would cut the file short. The same value must go into the
  // Content-Type header below.
  const QByteArray boundary = "----KestruneSupportFile" + QUuid::createUuid().toByteArray(QUuid::Id128);
  const QByteArray body = multipartBody(boundary, customerId, customerName, file.readAll());
  file.close();

  cHttpRequest request;
  const QString password = supportsettings::uploadPassword();
  const QString user = supportsettings::uploadUserName();
  // One list serves twice: the request gets it before Open, and the answer is filtered with it
  // before the caller sees it.
  const QStringList hidden = secrets::knownSecrets({{QStringLiteral("UploadAddress"), source}}, {{user, password}});
  request.setHiddenTexts(hidden);
  if (const auto error = request.Open(QStringLiteral("POST"), source)) {
    if (events_) events_->UploadFailed(error->number, error->description);
    return kNoDestination;
  }
  if (!user.isEmpty()) request.SetCredentials(user, password);
  request.SetRequestHeader("Content-Type", "multipart/form-data; boundary=" + boundary);

  // Both signals end the wait; whether `failure` holds a value tells an error from an answer. They
  // are connected before Send so that an early signal is not missed.
  bool finished = false;
  std::optional<HttpError> failure;
  QObject::connect(&request, &cHttpRequest::OnResponseFinished, [&finished] { finished = true; });
  QObject::connect(&request, &cHttpRequest::OnError, [&](qint32 number, const QString& description) {
    failure = HttpError{number, description};
    finished = true;
  });
  if (const auto error = request.Send(body)) {
    if (events_) events_->UploadFailed(error->number, error->description);
    return kUploadFailed;
  }
  // The bar follows the bytes on their way; the handlers are also asked about cancelling every
  // tenth of a second while nothing moves (a slow server reading, or its answer still to come).
  bool cancel = false;
  float percentage = 0;
  // Negative means nobody has been asked yet, so the first pass of the wait asks at once instead
  // of after a tenth of a second.
  qint64 lastAsked = -1;
  auto ask = [&] {
    lastAsked = Clock::monotonicMs();
    // Once a handler has cancelled, no further one is asked, so a later handler cannot take the
    // cancel back.
    if (events_ && !cancel) events_->UploadProgress(percentage, cancel);
  };
  QObject::connect(&request, &cHttpRequest::OnSendProgress, [&](qint64 sent, qint64 total) {
    // A total of zero would divide by zero. Values that don't rise are dropped, so the bar never
    // runs backwards; 50 of 200 bytes gives 25.
    if (total <= 0) return;
    const float now = float(100.0 * double(sent) / double(total));
    if (now <= percentage) return;
    percentage = now;
    ask();
    if (cancel) request.Abort();
  });
  waitUntil(
      [&] {
        if (finished || cancel) return true;
        if (lastAsked < 0 || Clock::monotonicMs() - lastAsked >= 100) ask();
        // Tested again because ask may just have set `cancel`.
        return finished || cancel;
      },
      -1, nullptr, 10);
  // When an outcome has already been recorded, a cancel no longer counts and that outcome is
  // reported.
  if (cancel && !finished) {
    request.Abort();
    return kUploadCancelled;
  }
  // A page that quotes the request back holds the authorisation the server asked for.
  reply = secrets::hideSecrets(request.ResponseText(), hidden);
  if (failure) {
    if (events_) events_->UploadFailed(failure->number, failure->description);
    const bool unreachable = failure->number == httperror::CannotConnect ||
                             failure->number == httperror::NameNotResolved || failure->number == httperror::Timeout;
    return unreachable ? kNoConnection : kUploadFailed;
  }
  // Getting here means the server answered, so a bad status such as 404 is kUploadFailed and not
  // kNoConnection. The reply is already filled, so the caller can still read the error page.
  const int status = request.Status();
  if (status < 200 || status > 299) {
    if (events_) events_->UploadFailed(status, QStringLiteral("the server answered with status %1").arg(status));
    return kUploadFailed;
  }
  if (events_) {
    // The upload is complete, so a cancel from this last call has no effect. The call is skipped
    // if the bar already reached 100.
    bool ignored = false;
    if (percentage < 100) events_->UploadProgress(100, ignored);
    events_->UploadFinished();
  }
  return kUploaded;
}

QByteArray SupportFileGenerator::multipartBody(const QByteArray& boundary, const QString& customerId,
                                               const QString& customerName, const QByteArray& archive) const {
  QByteArray body;
  appendField(body, boundary, "CustomerID", customerId);
  appendField(body, boundary, "CustomerName", customerName);
  appendField(body, boundary, "SupportReference", SupportReference);
  appendField(body, boundary, "Title", Title);
  appendField(body, boundary, "ContactName", contact_.name);
  appendField(body, boundary, "ContactEmail", contact_.emailAddress);
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"SupportFile\"; filename=" +
          quotedFileName(FileSystemTools::FileNameOf(generated_)) + "\r\nContent-Type: application/zip\r\n\r\n";
  body += archive;
  // The leading line break belongs to the delimiter, not to the archive, whose bytes go in
  // unchanged. The two final hyphens mark the end of the body.
  body += "\r\n--" + boundary + "--\r\n";
  return body;
}

}  // namespace kestrune
