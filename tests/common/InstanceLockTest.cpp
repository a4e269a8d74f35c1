// The single-instance lock: taken, held by another copy, or not to be made at all.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "common/InstanceLock.h"

namespace kestrune {
namespace {

TEST(InstanceLock, AnotherCopyAndALockFileThatCannotBeMadeAreToldApart) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Program.lock"));
  InstanceLock first(path);
  EXPECT_EQ(first.tryTake(), InstanceLock::Result::Taken);
  EXPECT_TRUE(first.failure().isEmpty());
  InstanceLock second(path);
  EXPECT_EQ(second.tryTake(), InstanceLock::Result::HeldByAnotherCopy);
  EXPECT_TRUE(second.failure().isEmpty());

  // The system's own reason, and nothing left behind where the lock file would be.
  InstanceLock nowhere(dir.filePath(QStringLiteral("gone/Program.lock")));
  EXPECT_EQ(nowhere.tryTake(), InstanceLock::Result::Failed);
  EXPECT_EQ(nowhere.failure(), QString::fromLocal8Bit(std::strerror(ENOENT)));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Program.lock"});
}

}  // namespace
}  // namespace kestrune
