#pragma once
// The single-instance lock of a program: a lock file that the first copy holds for its whole run.
// A lock left by a copy that has died is taken over. Only a lock that a live copy holds counts as
// another copy running; every other way the lock cannot be taken (a full disk, a read-only folder,
// a folder where the lock file belongs, a dead copy's lock that cannot be removed) is a failure
// with its own cause.
#include <QLockFile>
#include <QString>

namespace kestrune {

class InstanceLock {
 public:
  enum class Result { Taken, HeldByAnotherCopy, Failed };

  explicit InstanceLock(const QString& path);
  // Tries once, without waiting.
  Result tryTake();
  // After Failed: what is wrong with the lock file, to follow its path in a sentence ("could not be
  // created: No space left on device", "is a folder").
  QString failure() const { return failure_; }
  QString path() const { return path_; }

 private:
  Result afterLockFailed();
  int systemErrorMakingFileBeside() const;
  QString path_;
  QLockFile lock_;
  QString failure_;
};

}  // namespace kestrune
