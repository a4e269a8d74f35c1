#pragma once
// The single-instance lock of a program: a lock file that the first copy holds for its whole run.
// A lock left by a copy that has died is taken over. Another copy holding it and a lock file that
// cannot be made at all (a full disk, a read-only folder) are told apart.
#include <QLockFile>
#include <QString>

namespace kestrune {

class InstanceLock {
 public:
  enum class Result { Taken, HeldByAnotherCopy, Failed };

  explicit InstanceLock(const QString& path);
  // Tries once, without waiting.
  Result tryTake();
  // After Failed: the system's reason the lock file could not be made ("No space left on device").
  QString failure() const { return failure_; }
  QString path() const { return path_; }

 private:
  QString reasonFileCannotBeMade() const;
  QString path_;
  QLockFile lock_;
  QString failure_;
};

}  // namespace kestrune
