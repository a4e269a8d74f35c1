/*
 * Asks the kernel, by an ioctl and by statfs, whether a file's blocks are allocated yet and what
 * file system holds it, without flushing anything.
 */
#include "support/WriteBack.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QFile>
#include <vector>

namespace kestrune::test {

std::optional<bool> waitsForWriteBack(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  constexpr unsigned kExtents = 16;
  std::vector<char> buffer(sizeof(fiemap) + kExtents * sizeof(fiemap_extent), 0);
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = kExtents;  // no FIEMAP_FLAG_SYNC: the file is looked at as it stands
  const int result = ::ioctl(fd, FS_IOC_FIEMAP, map);
  ::close(fd);
  // A file with no mapped extent, such as an empty one, gives no answer rather than "still
  // waiting".
  if (result != 0 || map->fm_mapped_extents == 0) return std::nullopt;
  // One allocated extent among the at most 16 returned is enough for false.
  for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
    if (!(map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC)) return false;
  return true;
}

long fileSystemOf(const QString& path) {
  struct statfs fs {};
  return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 ? long(fs.f_type) : 0;
}

}  // namespace kestrune::test
