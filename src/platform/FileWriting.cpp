#include "platform/FileWriting.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>
#include <mutex>
#include <unordered_map>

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

namespace {

// Whether the file system of the device writes a file that replaces another by rename to disk at
// once (ext4 and btrfs do, to keep the new file's data after a crash); found once per device.
bool flushesOnReplace(dev_t device, const char* path) {
  static std::mutex m;
  static std::unordered_map<dev_t, bool> known;
  std::lock_guard lock(m);
  if (const auto it = known.find(device); it != known.end()) return it->second;
  struct statfs fs {};
  constexpr long kExt4 = 0xEF53, kBtrfs = 0x9123683E;
  // When the system cannot tell, the exchange is kept: it costs little where it is not needed.
  const bool flushes = ::statfs(path, &fs) != 0 || long(fs.f_type) == kExt4 || long(fs.f_type) == kBtrfs;
  known.emplace(device, flushes);
  return flushes;
}

}  // namespace

int replaceFile(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
  struct stat old {};
  // A folder in the way is left to rename, which refuses it.
  if (::lstat(target.constData(), &old) == 0 && !S_ISDIR(old.st_mode) &&
      flushesOnReplace(old.st_dev, target.constData()) &&
      ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
    // `from` now names the old file.
    return ::unlink(source.constData()) == 0 ? 0 : errno;
  }
  // No file in the way, a file system that does not flush on a replacing rename, or one that
  // cannot exchange (a network share, an older kernel).
  return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

}  // namespace kestrune
