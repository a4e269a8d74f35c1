#include "common/InstanceLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace kestrune {

InstanceLock::InstanceLock(const QString& path) : path_(path), lock_(path) {
  lock_.setStaleLockTime(0);  // a lock whose process has gone is taken over
}

InstanceLock::Result InstanceLock::tryTake() {
  failure_.clear();
  if (lock_.tryLock(0)) return Result::Taken;
  if (lock_.error() == QLockFile::LockFailedError) return Result::HeldByAnotherCopy;
  failure_ = reasonFileCannotBeMade();
  return Result::Failed;
}

// The lock file gives only a kind of error; the system's own words come from making a file of the
// same size beside it, as the lock does.
QString InstanceLock::reasonFileCannotBeMade() const {
  const QByteArray probe = QFile::encodeName(path_ + QStringLiteral(".check-%1").arg(::getpid()));
  int error = 0;
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
  } else {
    const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n';
    if (::write(fd, content.constData(), size_t(content.size())) != content.size()) error = errno ? errno : ENOSPC;
    if (::fsync(fd) != 0 && error == 0) error = errno;
    ::close(fd);
    ::unlink(probe.constData());
  }
  // The trouble has gone meanwhile (space freed): only the kind of error is known.
  if (error == 0)
    return lock_.error() == QLockFile::PermissionError ? QStringLiteral("Permission denied")
                                                       : QStringLiteral("an error the system did not name");
  return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace kestrune
