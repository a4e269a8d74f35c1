/*
 * Saves a file's bytes under a new time-stamped name, and returns that name only once the copy is
 * complete on disk.
 */
#include "platform/DamagedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "platform/Clock.h"
#include "platform/FileWriting.h"

namespace kestrune {

QString keepDamagedCopy(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = in.readAll();
  in.close();
  const QString base = path + QStringLiteral(".damaged-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 1; n < 1000; ++n) {
    const QString name = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
    // Exclusive create: never overwrite an earlier copy.
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only a taken name leads to the next number; another error, such as a missing permission,
      // would recur, so it ends the attempt.
      if (errno == EEXIST) continue;
      return {};
    }
    const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    // A partial copy is removed, so it cannot pass for a whole one.
    if (!ok) {
      ::unlink(QFile::encodeName(name).constData());
      return {};
    }
    return name;
  }
  return {};
}

}  // namespace kestrune
