#include "platform/FileWriting.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>

namespace kestrune {

bool writeAll(int fd, const QByteArray& data) {
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

bool appendToFile(const QString& path, const QByteArray& data) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, data);
  ::close(fd);
  return ok;
}

int replaceFile(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
  struct stat old {};
  // A folder in the way is left to rename, which refuses it.
  if (::lstat(target.constData(), &old) == 0 && !S_ISDIR(old.st_mode) &&
      ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
    // `from` now names the old file.
    return ::unlink(source.constData()) == 0 ? 0 : errno;
  }
  // No file in the way, or a file system that cannot exchange (a network share, an older kernel).
  return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

}  // namespace kestrune
