/*
 * Disk access and path splitting for the rest of the program, with no state kept between calls.
 * Whatever touches the disk first passes the caller's path through nativePath, and failure comes
 * back as a return value. Text passes through the code page on its way to or from the byte
 * routines. The path-splitting functions work on the string alone, so they also serve paths that
 * do not exist.
 */
#include "common/FileSystemTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/CodePage.h"
#include "platform/FileWriting.h"
#include "platform/Paths.h"

namespace kestrune::FileSystemTools {

namespace {
// The later of the two kinds of separator, so mixed paths split correctly: "C:\a/b.txt" gives 4.
// Without a separator it is -1, which lets FileNameOf add 1 and take the whole text.
qsizetype lastSeparator(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}
}  // namespace

// An unreadable file and an empty one both give "", so a caller that must tell them apart has to
// ask FileExists or FileLength.
QString ReadTextFile(const QString& path) {
  if (path.isEmpty()) return {};
  QFile f(nativePath(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return codepage::decodeFile(f.readAll());
}

bool WriteTextFile(const QString& path, const QString& text) { return WriteFile(path, codepage::fromUnicode(text)); }

bool WriteFile(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return false;
  const int fd = ::open(QFile::encodeName(nativePath(path)).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // Written over and then cut to its new length rather than emptied first: ext4 takes a file
  // emptied by its opening for one being rewritten in place and writes it to disk when it is
  // closed, a millisecond and more for each temporary page.
  struct stat before {};
  // When the old size cannot be read, nothing is written. A write that fails midway does not bring
  // the old content back.
  bool ok = ::fstat(fd, &before) == 0 && writeAll(fd, bytes);
  // Only a longer old file needs the cut: 4 bytes written over 10 would leave the old bytes 4 to 9
  // at the end.
  if (ok && before.st_size > bytes.size()) ok = ::ftruncate(fd, off_t(bytes.size())) == 0;
  // The close stands first in the condition so that the descriptor is released even after a failed
  // write.
  return ::close(fd) == 0 && ok;
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  return QFileInfo(nativePath(path)).isFile();
}

bool FolderExists(const QString& path) {
  if (path.isEmpty()) return false;
  return QFileInfo(nativePath(path)).isDir();
}

qint64 FileLength(const QString& path) {
  if (path.isEmpty()) return -1;
  QFileInfo fi(nativePath(path));
  if (!fi.isFile()) return -1;
  return fi.size();
}

bool CreateFolder(const QString& path, int, bool privateMode) {
  if (path.isEmpty()) return false;
  QString p = nativePath(path);
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  // A folder that already exists keeps its mode, even with privateMode.
  if (QFileInfo(p).isDir()) return true;
  // Each missing level is made here, so that every folder this call creates gets the mode.
  const bool absolute = p.startsWith(QLatin1Char('/'));
  const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString current = absolute ? QStringLiteral("/") : QString();
  for (const QString& part : parts) {
    current = current.isEmpty()
                  ? part
                  : (current.endsWith(QLatin1Char('/')) ? current + part : current + QLatin1Char('/') + part);
    if (QFileInfo(current).isDir()) continue;
    const QByteArray native = QFile::encodeName(current);
    // A failed mkdir is no error when the folder is there by now, for example because another
    // process made it since the check above. The process's umask still narrows the mode.
    if (::mkdir(native.constData(), privateMode ? 0700 : 0777) != 0 && !QFileInfo(current).isDir()) return false;
  }
  return QFileInfo(p).isDir();
}

int CopyFile(const QString& source, const QString& destination, int* systemError) {
  const QString src = nativePath(source), dst = nativePath(destination);
  if (systemError) *systemError = 0;
  // This return leaves systemError at 0, since no system call of the copy has failed.
  if (!QFileInfo(src).isFile()) return 53;
  auto fail = [systemError](int error) {
    if (systemError) *systemError = error;
    return 75;
  };
  const int in = ::open(QFile::encodeName(src).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(errno);
  const QByteArray target = QFile::encodeName(dst);
  // The destination loses its old content here, before the first byte is read.
  const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    // Kept before the close, which may overwrite errno.
    const int error = errno;
    ::close(in);
    return fail(error);
  }
  int error = 0;
  QByteArray buffer(65536, Qt::Uninitialized);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    // fromRawData wraps the buffer without copying it, and only the n bytes just read are written.
    if (!writeAll(out, QByteArray::fromRawData(buffer.constData(), qsizetype(n)))) {
      error = errno;
      break;
    }
  }
  ::close(in);
  // A network file system may only tell at the close that the data did not fit.
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0) return 0;
  ::unlink(target.constData());
  return fail(error);
}

QString FileNameOf(const QString& path) { return path.mid(lastSeparator(path) + 1); }

// Only the last dot counts: "a.tar.gz" gives "a.tar", and ".profile" gives "".
QString BaseNameOf(const QString& path) {
  const QString name = FileNameOf(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

QString ExtensionOf(const QString& path) {
  const QString name = FileNameOf(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1);
}

QString PathWithoutExtension(const QString& path) {
  const qsizetype sep = lastSeparator(path);
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot in a folder name is not an extension: in "a.b/c" the dot (1) lies before the separator
  // (3), so the path stays whole.
  return dot > sep ? path.left(dot) : path;
}

QString FolderOf(const QString& path, int) {
  const qsizetype sep = lastSeparator(path);
  if (sep < 0) return {};
  if (sep == 0) return path.left(1);  // "/name": the root folder
  return path.left(sep);
}

// "/b/c.txt" gives "/", while "/c.txt" and "c.txt" give "".
QString ParentFolderOf(const QString& path) {
  QString folder = FolderOf(path);
  if (folder.isEmpty() || folder == QLatin1String("/")) return {};
  return FolderOf(folder);
}

QString SpecialFolder(int csidl) { return specialFolder(csidl); }

}  // namespace kestrune::FileSystemTools
