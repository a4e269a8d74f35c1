#include "outputs/file/WinInet.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>
#include <cmath>

#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "common/Ping.h"
#include "common/UrlCoding.h"
#include "outputs/file/FtpSession.h"
#include "platform/ProgramIdentity.h"

namespace kestrune {

using namespace wininet;

namespace {

constexpr qint64 kUploadBlock = 2048;
constexpr int kConfirmingAskMs = 100;
constexpr qint64 kDownloadPiece = 1024;

QString agentName() {
  const ProgramIdentity& id = ProgramIdentity::current();
  return id.productName + QLatin1Char('/') + id.versionText();
}

// Closes the handles that this call opened itself, on every way out.
struct OwnHandles {
  Handle session = 0;
  Handle connection = 0;
  ~OwnHandles() {
    if (connection) InternetCloseHandle(connection);
    if (session) InternetCloseHandle(session);
  }
};

struct BusyFlag {
  explicit BusyFlag(bool& flag) : flag(flag) { flag = true; }
  ~BusyFlag() { flag = false; }
  bool& flag;
};

bool remoteExists(Handle connection, const QString& name) {
  FindData found;
  const Handle h = FtpFindFirstFile(connection, name, &found, INTERNET_FLAG_NO_CACHE_WRITE);
  if (!h) return false;
  InternetCloseHandle(h);
  return true;
}

// The reply text of the failure that decided a result, kept across the clean-up calls after it.
struct KeepResponse {
  quint32 error = 0;
  QString text;
  void save() { InternetGetLastResponseInfo(&error, &text); }
};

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

QString cWinINET::temporaryUploadName(Handle connection, const QString& remotePath) const {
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
    if (!remoteExists(connection, candidate)) break;
  }
  if (candidate.isEmpty()) {
    // No local temporary folder: a random name of the same form.
    const quint32 unique = QRandomGenerator::global()->generate();
    candidate = folder + QStringLiteral("KIV") + GeneralTools::ToHex(unique, 8) + QLatin1Char('.') + extension;
  }
  return candidate;
}

int cWinINET::replaceDestination(Handle connection, const QString& uploadName, const QString& destination) {
  KeepResponse why;
  // Servers that replace an existing file on rename do it in one step: the destination is never
  // missing.
  if (FtpRenameFile(connection, uploadName, destination)) return UploadSuccessful;
  why.save();
  if (!remoteExists(connection, destination)) {
    FtpDeleteFile(connection, uploadName);
    detail::setLastResponse(why.text);
    detail::setLastError(why.error);
    return UnableToWriteDestination;
  }
  // Servers that refuse to rename onto an existing file: move the destination aside first.
  const QString old = destination + QStringLiteral(".old");
  if (remoteExists(connection, old)) FtpDeleteFile(connection, old);  // left by an earlier failure
  if (!FtpRenameFile(connection, destination, old)) {
    why.save();
    FtpDeleteFile(connection, uploadName);
    detail::setLastResponse(why.text);
    detail::setLastError(why.error);
    return UnableToWriteDestination;
  }
  if (FtpRenameFile(connection, uploadName, destination)) {
    FtpDeleteFile(connection, old);
    return UploadSuccessful;
  }
  why.save();
  FtpDeleteFile(connection, uploadName);
  FtpRenameFile(connection, old, destination);
  detail::setLastResponse(why.text);
  detail::setLastError(why.error);
  return UnableToWriteDestination;
}

int cWinINET::UploadFile(const QString& fName, const QString& Destination, const QString& UserName,
                         const QString& Password, Handle hInternet, Handle hConnection, bool UploadToTempFile,
                         bool PassiveUpload) {
  if (busy_) return UnableToWriteDestination;  // a transfer of this object is already running
  BusyFlag busy(busy_);
  OwnHandles own;
  Handle session = hInternet;
  Handle connection = hConnection;
  if (session == 0) {
    own.session = InternetOpen(agentName(), INTERNET_OPEN_TYPE_PRECONFIG);
    if (!own.session) return NoInternetConnection;
    session = own.session;
    connection = 0;
  }

  QString remotePath = Destination;
  if (connection == 0) {
    QString target = Destination;
    if (!target.contains(QLatin1Char('/'))) target += QLatin1Char('/');
    QString server = target.section(QLatin1Char('/'), 0, 0);
    remotePath = target.section(QLatin1Char('/'), 1);
    int port = INTERNET_DEFAULT_FTP_PORT;
    // "host:port" names a server on another port (an IPv6 address goes in brackets).
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && colon > server.lastIndexOf(QLatin1Char(']'))) {
      bool ok = false;
      const int p = server.mid(colon + 1).toInt(&ok);
      if (ok && p > 0 && p < 65536) {
        port = p;
        server = server.left(colon);
      }
    }
    if (server.startsWith(QLatin1Char('[')) && server.endsWith(QLatin1Char(']')))
      server = server.mid(1, server.size() - 2);
    own.connection = InternetConnect(session, server, port, UserName, Password, INTERNET_SERVICE_FTP,
                                     PassiveUpload ? INTERNET_FLAG_PASSIVE : 0);
    if (!own.connection) return UnableToConnect;
    connection = own.connection;
  }

  // Nothing on the server is touched until the source is known to be readable.
  const QFileInfo info(fName);
  const qint64 length = info.exists() && info.isFile() ? info.size() : 0;
  if (length <= 0) return UnableToReadSource;
  QFile source(fName);
  if (!source.open(QIODevice::ReadOnly)) return UnableToReadSource;

  const QString uploadName = UploadToTempFile ? temporaryUploadName(connection, remotePath) : remotePath;
  const Handle remote = FtpOpenFile(connection, uploadName, GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY);
  if (!remote) return UnableToWriteDestination;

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
    qint64 written = 0;
    if (!InternetWriteFile(remote, block.constData(), block.size(), &written) || written != block.size()) {
      writeFailed = true;
      break;
    }
    sent += written;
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
    if (cancel) FtpAbortCall(connection);
  });
  if (!cancel && !readFailed && !writeFailed) confirming.start();
  // A failed write has said why; closing the file must not lose it.
  if (writeFailed) why.save();
  const bool confirmed = InternetCloseHandle(remote);
  confirming.stop();
  if (!confirmed && !cancel && !readFailed) {
    // The server did not confirm the file: it is not (all) there.
    writeFailed = true;
    why.save();
  } else if (!writeFailed) {
    why.save();
  }

  if (cancel) {
    FtpDeleteFile(connection, uploadName);
    return UserCancelled;
  }
  if (readFailed) {
    if (UploadToTempFile) FtpDeleteFile(connection, uploadName);
    return UnableToReadSource;
  }
  if (writeFailed) {
    if (UploadToTempFile) FtpDeleteFile(connection, uploadName);
    detail::setLastResponse(why.text);
    detail::setLastError(why.error);
    return UnableToWriteDestination;
  }
  if (UploadToTempFile) return replaceDestination(connection, uploadName, remotePath);
  return UploadSuccessful;
}

int cWinINET::DownloadFile(const QString& source, const QString& fName, qint32 CallingReference,
                           const QString& UserName, const QString& Password, Handle hInternet, Handle hConnection,
                           bool PeriodicDoevents) {
  if (busy_) return UnableToWriteDestination;
  BusyFlag busy(busy_);
  OwnHandles own;
  Handle session = hInternet;
  if (session == 0) {
    own.session = InternetOpen(agentName(), INTERNET_OPEN_TYPE_PRECONFIG);
    if (!own.session) return NoInternetConnection;
    session = own.session;
  }
  const Handle url = InternetOpenUrl(session, source);
  if (!url) return UnableToReadSource;
  struct CloseUrl {
    Handle h;
    ~CloseUrl() { InternetCloseHandle(h); }
  } closeUrl{url};

  // The file is replaced only when the whole download has arrived; a failed one leaves nothing.
  QSaveFile file(fName);
  if (!file.open(QIODevice::WriteOnly)) return UnableToWriteDestination;
  char buffer[kDownloadPiece];
  for (qint64 piece = 0;; ++piece) {
    qint64 got = 0;
    if (!InternetReadFile(url, buffer, kDownloadPiece, &got)) {
      file.cancelWriting();
      return UnableToReadSource;
    }
    if (got == 0) break;
    if (PeriodicDoevents && piece % 10 == 0) {
      QCoreApplication::processEvents();
    }
    if (file.write(buffer, got) != got) {
      file.cancelWriting();
      return UnableToWriteDestination;
    }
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

QString cWinINET::GetLastInternetResponse() const {
  QString text;
  if (!InternetGetLastResponseInfo(nullptr, &text)) return QString();
  return text.left(1024);
}

qint32 cWinINET::PingComputer(const QString& strComputerName) const { return kestrune::PingComputer(strComputerName); }

}  // namespace kestrune
