#include "outputs/file/WinInet.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "common/Ping.h"
#include "common/UrlCoding.h"
#include "outputs/file/FtpSession.h"
#include "platform/ProgramIdentity.h"

namespace kestrune {

using wininet::detail::lastError;
using wininet::detail::lastResponse;
using wininet::detail::setLastError;
using wininet::detail::setLastResponse;

namespace {

constexpr qint64 kUploadBlock = 2048;
constexpr int kConfirmingAskMs = 100;

QString agentName() {
  const ProgramIdentity& id = ProgramIdentity::current();
  return id.productName + QLatin1Char('/') + id.versionText();
}

struct BusyFlag {
  explicit BusyFlag(bool& flag) : flag(flag) { flag = true; }
  ~BusyFlag() { flag = false; }
  bool& flag;
};

// The reply text of the failure that decided a result, kept across the clean-up calls after it.
struct KeepResponse {
  quint32 error = 0;
  QString text;
  void save() {
    error = lastError();
    text = lastResponse();
  }
  void restore() const {
    setLastResponse(text);
    setLastError(error);
  }
};

// "host", "host:port" or "[v6 address]:port" of a destination.
void splitServer(QString server, QString* host, int* port) {
  *port = wininet::detail::kDefaultFtpPort;
  const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
  if (colon > 0 && colon > server.lastIndexOf(QLatin1Char(']'))) {
    bool ok = false;
    const int p = server.mid(colon + 1).toInt(&ok);
    if (ok && p > 0 && p < 65536) {
      *port = p;
      server = server.left(colon);
    }
  }
  if (server.startsWith(QLatin1Char('[')) && server.endsWith(QLatin1Char(']')))
    server = server.mid(1, server.size() - 2);
  *host = server;
}

}  // namespace

cWinINET::cWinINET(QObject* parent) : QObject(parent) {}

QString cWinINET::GetUploadResultDescription(int eResult) {
  switch (eResult) {
    case 0:
      return QStringLiteral("Upload Successful");
    case 1:
      return QStringLiteral("No Internet Connection");
    case 2:
      return QStringLiteral("Unable to connect to server");
    case 3:
      return QStringLiteral("Unable to write destination file");
    case 4:
      return QStringLiteral("Unable to read source file");
    case 5:
      return QStringLiteral("The user cancelled the operation");
    default:
      return QString();
  }
}

QString cWinINET::temporaryUploadName(FtpConnection& connection, const QString& remotePath) const {
  // A unique name beside the destination, keeping its extension.
  const qsizetype slash = remotePath.lastIndexOf(QLatin1Char('/'));
  const QString folder = remotePath.left(slash + 1);  // with its "/", or "" for the log-on folder
  const QString fileName = remotePath.mid(slash + 1);
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot >= 0 ? fileName.mid(dot + 1) : QString();
  QString candidate;
  for (int attempt = 0; attempt < 10; ++attempt) {
    // GetTempFile leaves the empty local file that reserved the name: only its name is wanted.
    const QString local = GetTempFile(QString(), extension);
    if (local.isEmpty()) break;
    QFile::remove(local);
    candidate = folder + QFileInfo(local).fileName();
    if (!connection.exists(candidate)) break;
  }
  if (candidate.isEmpty()) {
    // No local temporary folder: a random name of the same form.
    const quint32 unique = QRandomGenerator::global()->generate();
    candidate = folder + QStringLiteral("KIV") + GeneralTools::ToHex(unique, 8) + QLatin1Char('.') + extension;
  }
  return candidate;
}

int cWinINET::replaceDestination(FtpConnection& connection, const QString& uploadName, const QString& destination) {
  KeepResponse why;
  // Servers that replace an existing file on rename do it in one step: the destination is never
  // missing.
  if (connection.rename(uploadName, destination)) return UploadSuccessful;
  why.save();
  if (!connection.exists(destination)) {
    connection.remove(uploadName);
    why.restore();
    return UnableToWriteDestination;
  }
  // Servers that refuse to rename onto an existing file: move the destination aside first.
  const QString old = destination + QStringLiteral(".old");
  if (connection.exists(old)) connection.remove(old);  // left by an earlier failure
  if (!connection.rename(destination, old)) {
    why.save();
    connection.remove(uploadName);
    why.restore();
    return UnableToWriteDestination;
  }
  if (connection.rename(uploadName, destination)) {
    connection.remove(old);
    return UploadSuccessful;
  }
  why.save();
  connection.remove(uploadName);
  connection.rename(old, destination);
  why.restore();
  return UnableToWriteDestination;
}

int cWinINET::UploadFile(const QString& fName, const QString& Destination, const QString& UserName,
                         const QString& Password, const SessionSettings* session,
                         std::shared_ptr<FtpConnection> connection, bool UploadToTempFile, bool PassiveUpload) {
  if (busy_) return UnableToWriteDestination;  // a transfer of this object is already running
  BusyFlag busy(busy_);
  std::optional<SessionSettings> own;
  if (!session) {
    own = SessionSettings::systemDefault(agentName());
    if (!own) {
      setLastError(wininet::detail::error::InvalidParameter);
      return NoInternetConnection;
    }
    session = &*own;
    connection = nullptr;
  }

  QString remotePath = Destination;
  if (!connection) {
    QString target = Destination;
    if (!target.contains(QLatin1Char('/'))) target += QLatin1Char('/');
    remotePath = target.section(QLatin1Char('/'), 1);
    QString host;
    int port = 0;
    splitServer(target.section(QLatin1Char('/'), 0, 0), &host, &port);
    // Closed when this call is over, as the last holder lets it go.
    connection = FtpConnection::open(*session, host, port, UserName, Password, PassiveUpload);
    if (!connection) return UnableToConnect;
  }
  FtpConnection& ftp = *connection;  // `connection` keeps it alive, even when its owner closes it meanwhile

  // Nothing on the server is touched until the source is known to be readable.
  const QFileInfo info(fName);
  const qint64 length = info.exists() && info.isFile() ? info.size() : 0;
  if (length <= 0) return UnableToReadSource;
  QFile source(fName);
  if (!source.open(QIODevice::ReadOnly)) return UnableToReadSource;

  const QString uploadName = UploadToTempFile ? temporaryUploadName(ftp, remotePath) : remotePath;
  if (!ftp.openUpload(uploadName)) return UnableToWriteDestination;

  qint64 sent = 0;
  bool cancel = false;
  bool readFailed = false;
  bool writeFailed = false;
  while (sent < length && !cancel) {
    // A source that shrank while it was sent gives no more bytes before its measured length.
    const QByteArray block = source.read(std::min(kUploadBlock, length - sent));
    if (block.isEmpty()) {
      readFailed = true;
      break;
    }
    if (!ftp.write(block.constData(), block.size())) {
      writeFailed = true;
      break;
    }
    sent += block.size();
    const int percent = GeneralTools::Clamp(int(std::lround(double(sent) * 100.0 / double(length))), 0, 100);
    // Handlers may run the message loop; they must not delete this object (deleteLater is safe).
    emit UploadProgress(percent, cancel);
  }
  source.close();
  KeepResponse why;
  // Closing waits for the server to take in the rest and confirm it; the handlers may stop the
  // upload meanwhile, as after a block.
  QTimer confirming;
  confirming.setInterval(kConfirmingAskMs);
  QObject::connect(&confirming, &QTimer::timeout, this, [&] {
    if (cancel) return;
    emit UploadConfirming(cancel);
    if (cancel) ftp.abortCall();
  });
  if (!cancel && !readFailed && !writeFailed) confirming.start();
  // A failed write has said why; closing the file must not lose it.
  if (writeFailed) why.save();
  const bool confirmed = ftp.closeUpload();
  confirming.stop();
  if (!confirmed && !cancel && !readFailed) {
    // The server did not confirm the file: it is not (all) there.
    writeFailed = true;
    why.save();
  } else if (!writeFailed) {
    why.save();
  }

  if (cancel) {
    ftp.remove(uploadName);
    return UserCancelled;
  }
  if (readFailed) {
    if (UploadToTempFile) ftp.remove(uploadName);
    return UnableToReadSource;
  }
  if (writeFailed) {
    if (UploadToTempFile) ftp.remove(uploadName);
    why.restore();
    return UnableToWriteDestination;
  }
  if (UploadToTempFile) return replaceDestination(ftp, uploadName, remotePath);
  return UploadSuccessful;
}

int cWinINET::DownloadFile(const QString& source, const QString& fName, qint32, const QString&, const QString&,
                           const SessionSettings* session, std::shared_ptr<FtpConnection>, bool) {
  if (busy_) return UnableToWriteDestination;
  BusyFlag busy(busy_);
  std::optional<SessionSettings> own;
  if (!session) {
    own = SessionSettings::systemDefault(agentName());
    if (!own) {
      setLastError(wininet::detail::error::InvalidParameter);
      return NoInternetConnection;
    }
    session = &*own;
  }
  const QUrl url(source, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0) {
    setLastError(url.isValid() ? wininet::detail::error::UnrecognizedScheme : wininet::detail::error::InvalidUrl);
    setLastResponse(QString());
    return UnableToReadSource;
  }
  QString path = url.path(QUrl::FullyDecoded);
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  const std::shared_ptr<FtpConnection> connection =
      FtpConnection::open(*session, url.host(QUrl::FullyDecoded), url.port(0), url.userName(QUrl::FullyDecoded),
                          url.password(QUrl::FullyDecoded), true);
  if (!connection) return UnableToReadSource;

  // The file is replaced only when the whole download has arrived; a failed one leaves nothing.
  QSaveFile file(fName);
  if (!file.open(QIODevice::WriteOnly)) return UnableToWriteDestination;
  bool writeFailed = false;
  const bool arrived = connection->download(path, [&](const QByteArray& bytes) {
    writeFailed = file.write(bytes) != bytes.size();
    return !writeFailed;
  });
  if (writeFailed) {
    file.cancelWriting();
    return UnableToWriteDestination;
  }
  if (!arrived) {
    file.cancelWriting();
    return UnableToReadSource;
  }
  if (!file.commit()) return UnableToWriteDestination;
  return UploadSuccessful;
}

QString cWinINET::URLEncode(const QString& SourceString, bool ReplaceSpaces) const {
  return kestrune::URLEncode(SourceString, ReplaceSpaces);
}
QString cWinINET::URLEncode2(const QString& sWork) const { return kestrune::URLEncode2(sWork); }
QString cWinINET::URLEncodeB2(const QByteArray& sWork) const { return kestrune::URLEncodeB2(sWork); }
QString cWinINET::URLDecode2(const QString& sWork) const { return kestrune::URLDecode2(sWork); }
std::optional<QByteArray> cWinINET::URLDecodeB2(const QString& sWork) const { return kestrune::URLDecodeB2(sWork); }

QString cWinINET::GetLastInternetResponse() const { return lastResponse().left(1024); }

qint32 cWinINET::PingComputer(const QString& strComputerName) const { return kestrune::PingComputer(strComputerName); }

}  // namespace kestrune
