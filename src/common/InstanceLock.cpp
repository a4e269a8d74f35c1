#include "common/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstring>

namespace kestrune {

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

InstanceLock::InstanceLock(const QString& path) : path_(path), lock_(path) {
  lock_.setStaleLockTime(0);  // a lock whose process has gone is taken over
}

InstanceLock::Result InstanceLock::tryTake() {
  failure_.clear();
  if (lock_.tryLock(0)) return Result::Taken;
  if (lock_.error() == QLockFile::LockFailedError) return afterLockFailed();
  const int error = systemErrorMakingFileBeside();
  // The trouble has gone meanwhile (space freed): only the kind of error is known.
  const QString why = error != 0 ? systemText(error)
                      : lock_.error() == QLockFile::PermissionError
                          ? systemText(EACCES)
                          : QStringLiteral("an error the system did not name");
  failure_ = QStringLiteral("could not be created: ") + why;
  return Result::Failed;
}

// Something stands at the lock's path and the lock did not take it over. A copy that runs holds
// its lock file locked from the moment it makes it, before it writes its number into it; any other
// file there is nobody's lock, and says why it stays.
InstanceLock::Result InstanceLock::afterLockFailed() {
  const QFileInfo info(path_);
  if (info.isDir()) {
    failure_ = QStringLiteral("is a folder");
    return Result::Failed;
  }
  const QByteArray name = QFile::encodeName(path_);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    failure_ = QStringLiteral("could not be read: ") + systemText(errno);
    return Result::Failed;
  }
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  if (held) return Result::HeldByAnotherCopy;

  qint64 pid = 0;
  QString host, program;
  // A file that is not a lock is not this program's to remove.
  if (!lock_.getLockInfo(&pid, &host, &program)) {
    failure_ = QStringLiteral("names no copy of the program (it is empty or damaged)");
    return Result::Failed;
  }
  // A copy on another computer that shares the folder cannot be judged from here.
  if (!host.isEmpty() && host != QSysInfo::machineHostName()) return Result::HeldByAnotherCopy;

  // Nobody holds it: the lock of a copy that has ended (or whose number a process of the same
  // name has now), which the lock did not take over.
  if (lock_.removeStaleLockFile() && lock_.tryLock(0)) return Result::Taken;
  // Removing it means opening it for writing and changing the folder, as making a lock file does.
  int error = 0;
  if (const int writable = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK); writable < 0)
    error = errno;
  else
    ::close(writable);
  if (error == 0) error = systemErrorMakingFileBeside();
  failure_ = QStringLiteral("was left by a copy that has ended (process %1) and could not be removed: ").arg(pid) +
             (error != 0 ? systemText(error) : QStringLiteral("an error the system did not name"));
  return Result::Failed;
}

// The lock file gives only a kind of error; the system's own words come from making a file of the
// same size beside it, as the lock does. 0 when that works.
int InstanceLock::systemErrorMakingFileBeside() const {
  const QByteArray probe = QFile::encodeName(path_ + QStringLiteral(".check-%1").arg(::getpid()));
  int error = 0;
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n';
  if (::write(fd, content.constData(), size_t(content.size())) != content.size()) error = errno ? errno : ENOSPC;
  if (::fsync(fd) != 0 && error == 0) error = errno;
  ::close(fd);
  ::unlink(probe.constData());
  return error;
}

}  // namespace kestrune
