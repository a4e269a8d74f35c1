// The File/FTP output's operations on its destination: sending a file, deleting and renaming,
// and the existence check, on the FTP server when UseFTPServer is set, else on local or network
// paths. Local paths may hold "\" (settings imported from the Windows program) as well as "/".
//
// A page takes its final name by one rename that replaces the old page, so a reader sees the old
// page or the new one and never none. Only a server that refuses to rename onto an existing file
// gets the old page moved aside first, and back again when the new one cannot take its place.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QFile>
#include <QRandomGenerator>

#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/GeneralProcedures.h"
#include "outputs/file/FtpSession.h"
#include "outputs/file/WinInet.h"
#include "outputs/file/cFileOutput.h"
#include "platform/FileWriting.h"
#include "platform/Paths.h"

namespace kestrune {

namespace {

QByteArray localName(const QString& path) { return QFile::encodeName(nativePath(path)); }

// The folder part of a local path, "." when the path has none.
QString localFolderOf(const QString& path) {
  const QString folder = FileSystemTools::FolderOf(path, 0);
  return folder.isEmpty() ? QStringLiteral(".") : folder;
}

// The system's own words for a failed file operation ("No space left on device").
QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

void cFileOutput::NoteLocalFailure(const QString& description, int number) {
  localResponse_ = description + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
}

QString cFileOutput::GetLastFTPResponse() const {
  // For local destinations the last failed file operation says what went wrong.
  if (!UseFTPServer) return localResponse_;
  if (!keptResponse_.isNull()) return keptResponse_;
  return wininet::detail::lastResponse() + QStringLiteral(" (") + QString::number(wininet::detail::lastError()) +
         QLatin1Char(')');
}

bool cFileOutput::DestinationFileExists(const QString& fileName) {
  if (UseFTPServer) {
    WaitingForServer waiting(this, filestatus::Waiting);
    const std::shared_ptr<FtpConnection> connection = connection_;
    if (!connection) {
      wininet::detail::setLastError(wininet::detail::error::InvalidHandle);
      return false;
    }
    return connection->exists(fileName);
  }
  return FileSystemTools::FileLength(fileName) > 0;
}

bool cFileOutput::SendFileToDestination(const QString& localFile, const QString& destinationName) {
  keptResponse_ = QString();
  if (UseFTPServer) {
    const std::shared_ptr<FtpConnection> connection = connection_;
    if (!connection || localFile.isEmpty() || destinationName.isEmpty()) return false;
    WaitingForServer waiting(this, filestatus::Waiting);
    if (!DeleteDestinationFile(destinationName)) return false;
    // The connection's own settings are used: the session only matters for a new connection.
    const SessionSettings session;
    cWinINET transfer;
    const int result = transfer.UploadFile(nativePath(localFile), destinationName, QString(), QString(), &session,
                                           connection, false, FTPPassiveMode);
    if (result == cWinINET::UploadSuccessful) return true;
    LastErrorText = cWinINET::GetUploadResultDescription(result);
    return false;
  }
  if (localFile.isEmpty() || destinationName.isEmpty()) return false;
  if (FileSystemTools::FileLength(localFile) < 0) {
    NoteLocalFailure(ErrorText(53), 53);
    return false;
  }
  if (!DeleteDestinationFile(destinationName)) return false;
  int systemError = 0;
  const int result = FileSystemTools::CopyFile(localFile, destinationName, &systemError);
  if (result != 0 && systemError != 0)
    NoteLocalFailure(systemReason(systemError), systemError);
  else if (result != 0)
    NoteLocalFailure(ErrorText(result), result);
  return result == 0;
}

// A name in the folder of `name` that the server has no file of, or "" when none turned up in
// kTemporaryNameTries tries (a server that says every name exists must not hold the update).
QString cFileOutput::FreeServerTemporaryName(const QString& name) {
  QString folder = FileSystemTools::FolderOf(name, 0);
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const int n = 1 + int(QRandomGenerator::global()->bounded(100000));
    const QString candidate = folder + QStringLiteral("KIV%1.TMP").arg(n, 5, 10, QLatin1Char('0'));
    if (!DestinationFileExists(candidate)) return candidate;
  }
  WriteDebugLine(QStringLiteral("No free temporary name found on the server beside ") + name, 10);
  return {};
}

bool cFileOutput::DeleteDestinationFile(const QString& name) {
  if (name.isEmpty()) return false;
  if (UseFTPServer) {
    const std::shared_ptr<FtpConnection> connection = connection_;
    if (!connection) return false;
    WaitingForServer waiting(this, filestatus::Waiting);
    if (!DestinationFileExists(name)) return true;
    // Moved aside first, so that the name is free at once even where a delete is slow.
    const QString aside = FreeServerTemporaryName(name);
    if (aside.isEmpty() || !connection->rename(name, aside)) return false;
    return connection->remove(aside);
  }
  if (!DestinationFileExists(name)) return true;
  const QString aside = GetTempFile(localFolderOf(name), QStringLiteral("TMP"));
  if (aside.isEmpty()) {
    NoteLocalFailure(systemReason(errno), errno);
    return false;
  }
  if (::rename(localName(name).constData(), localName(aside).constData()) != 0) {
    const int error = errno;
    NoteLocalFailure(systemReason(error), error);
    ::remove(localName(aside).constData());
    return false;
  }
  if (::remove(localName(aside).constData()) != 0) {
    const int error = errno;
    NoteLocalFailure(systemReason(error), error);
    return false;
  }
  return true;
}

bool cFileOutput::RenameDestinationFile(const QString& from, const QString& to) {
  keptResponse_ = QString();
  if (UseFTPServer) {
    const std::shared_ptr<FtpConnection> connection = connection_;
    if (!connection || from.isEmpty() || to.isEmpty()) return false;
    WaitingForServer waiting(this, filestatus::Waiting);
    if (connection->rename(from, to)) return true;
    // The server would not rename onto an existing file: the old one is moved aside for the
    // moment of the rename, and back when the new one cannot take its place. The reply that
    // refused the rename is what the status shows.
    const QString refused = GetLastFTPResponse();
    if (!DestinationFileExists(from) || !DestinationFileExists(to)) {
      keptResponse_ = refused;
      return false;
    }
    const QString aside = FreeServerTemporaryName(to);
    if (aside.isEmpty() || !connection->rename(to, aside)) return false;
    if (!connection->rename(from, to)) {
      const QString why = GetLastFTPResponse();
      connection->rename(aside, to);
      keptResponse_ = why;
      return false;
    }
    connection->remove(aside);
    return true;
  }
  if (from.isEmpty() || to.isEmpty()) return false;
  if (!DestinationFileExists(from)) {
    NoteLocalFailure(ErrorText(53), 53);
    return false;
  }
  // The new page replaces an existing one in one step.
  if (const int error = replaceFile(nativePath(from), nativePath(to))) {
    NoteLocalFailure(systemReason(error), error);
    return false;
  }
  return true;
}

// The local part of SendFileToDestination for a page whose local temporary file is still open:
// the copy is read through that descriptor, and the destination is created new, so that nothing
// needs looking at first unless a temporary page of an earlier update is still in the way.
bool cFileOutput::CopyToLocalDestination(int fromFd, const QString& destinationName) {
  keptResponse_ = QString();
  if (fromFd < 0 || destinationName.isEmpty()) return false;
  const QByteArray target = localName(destinationName);
  int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0 && errno == EEXIST) {
    if (!DeleteDestinationFile(destinationName)) return false;
    out = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (out < 0) {
    const int error = errno;
    NoteLocalFailure(systemReason(error), error);
    return false;
  }
  int error = 0;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fromFd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    if (!writeAll(out, QByteArray::fromRawData(buffer, qsizetype(n)))) {
      error = errno;
      break;
    }
    at += n;
  }
  // A network file system may only tell at the close that the data did not fit.
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  ::unlink(target.constData());
  NoteLocalFailure(systemReason(error), error);
  return false;
}

}  // namespace kestrune
