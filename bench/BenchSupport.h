#pragma once
// Shared by the benchmark programs (included as "../BenchSupport.h").
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace kestrune::bench {

// Runs the event loop, sleeping while there is nothing to do, until `done` holds or the limit
// passes; returns `done()`. Unlike a polled wait it reacts to each event at once, so it adds
// nothing to the latencies measured.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 5000) {
  QElapsedTimer t;
  t.start();
  QTimer wake;  // ends a wait that no socket would end
  wake.start(20);
  while (!done() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

// The median of the samples (the mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// A floor's way of publishing a file as the program publishes a page: the bytes to a temporary
// name beside it, then in place at once. Where a rename over an existing file makes the file
// system write the new file to disk at once (ext4, btrfs), the program exchanges the two and
// removes the old one, which costs no flush; so does this. Elsewhere a plain rename.
class PlainPublisher {
 public:
  bool publish(const QByteArray& path, const QByteArray& data) {
    const QByteArray temp = path + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    ::close(fd);
    if (!written) return false;
    struct stat old {};
    if (::lstat(path.constData(), &old) == 0 && flushesOnReplace(path) &&
        ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE) == 0)
      return ::unlink(temp.constData()) == 0;
    return ::rename(temp.constData(), path.constData()) == 0;
  }

 private:
  bool flushesOnReplace(const QByteArray& path) {
    if (known_ < 0) {
      struct statfs fs {};
      known_ = ::statfs(path.constData(), &fs) != 0 || long(fs.f_type) == 0xEF53 || long(fs.f_type) == 0x9123683E;
    }
    return known_ == 1;
  }
  int known_ = -1;  // one folder a publisher: found once
};

}  // namespace kestrune::bench
