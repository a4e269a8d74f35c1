// The single-instance lock: taken, held by a copy that runs, or not to be taken, for its own cause.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "common/InstanceLock.h"
#include "support/CorePatience.h"

namespace kestrune {
namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The number of a process that has ended.
qint64 endedProcess() {
  QProcess gone;
  gone.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0")});
  gone.waitForStarted(test::kPatienceMs);
  const qint64 pid = gone.processId();
  gone.waitForFinished(test::kPatienceMs);
  return pid;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray lockOf(qint64 pid, const QString& host) {
  return QByteArray::number(pid) + '\n' + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() +
         '\n' + host.toUtf8() + '\n';
}

// A folder in which nothing may be made or removed, for root too where the file system allows
// (immutable); for anyone else its mode does it. Returns the system's reason for a change there,
// or 0 when nothing stops one.
int makeUnchangeable(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/probe"));
  const int made = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (made < 0) return errno;
  ::close(made);
  ::unlink(probe.constData());
  return 0;
}

void makeChangeable(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Only a lock that a copy which runs holds is another copy; a lock left by a copy that died is
// taken over; everything else at or around the lock's path refuses it with its own cause (never
// "another copy"), and leaves nothing behind.
TEST(InstanceLock, OnlyALockThatARunningCopyHoldsIsAnotherCopy) {
  const qint64 ended = endedProcess();
  std::unique_ptr<InstanceLock> running;
  int making = -1;        // the lock file of a copy that is just making it
  int unchangeable = -1;  // the system's reason for a change in the folder made unchangeable; -1: none made
  struct Case {
    const char* name;
    const char* file;  // the lock's path below the test's folder
    std::function<void(const QString& folder, const QString& path)> setUp;
    InstanceLock::Result result;
    std::function<QString()> failure;  // after Failed
    bool noRoom = false;               // no file may grow while the lock is taken, as on a full disk
  };
  auto is = [](const QString& text) { return [text] { return text; }; };
  const Case cases[] = {
      {"a copy that runs", "Program.lock",
       [&](const QString&, const QString& path) {
         running = std::make_unique<InstanceLock>(path);
         ASSERT_EQ(running->tryTake(), InstanceLock::Result::Taken);
       },
       InstanceLock::Result::HeldByAnotherCopy, nullptr},
      {"a copy on another computer sharing the folder", "Program.lock",
       [&](const QString&, const QString& path) { writeFile(path, lockOf(ended, QStringLiteral("elsewhere"))); },
       InstanceLock::Result::HeldByAnotherCopy, nullptr},
      {"a copy that is making its lock: made, locked, not yet written", "Program.lock",
       [&](const QString&, const QString& path) {
         making = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
         ASSERT_GE(making, 0);
         ASSERT_EQ(::flock(making, LOCK_EX | LOCK_NB), 0);
       },
       InstanceLock::Result::HeldByAnotherCopy, nullptr},
      {"the lock of a copy that died", "Program.lock",
       [&](const QString&, const QString& path) { writeFile(path, lockOf(ended, QSysInfo::machineHostName())); },
       InstanceLock::Result::Taken, nullptr},
      {"a lock that names a process of this program that runs but does not hold it", "Program.lock",
       [&](const QString&, const QString& path) {
         writeFile(path, lockOf(QCoreApplication::applicationPid(), QSysInfo::machineHostName()));
       },
       InstanceLock::Result::Taken, nullptr},
      {"a folder where the lock file belongs", "Program.lock",
       [](const QString&, const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, InstanceLock::Result::Failed,
       is(QStringLiteral("is a folder"))},
      {"an empty lock file", "Program.lock", [](const QString&, const QString& path) { writeFile(path, {}); },
       InstanceLock::Result::Failed, is(QStringLiteral("names no copy of the program (it is empty or damaged)"))},
      {"a damaged lock file", "Program.lock",
       [](const QString&, const QString& path) { writeFile(path, QByteArray("\x01\x02 not a lock\n")); },
       InstanceLock::Result::Failed, is(QStringLiteral("names no copy of the program (it is empty or damaged)"))},
      {"a link to a lock file that is gone", "Program.lock",
       [](const QString& folder, const QString& path) {
         ASSERT_TRUE(QFile::link(folder + QStringLiteral("/moved/Program.lock"), path));
       },
       InstanceLock::Result::Failed, is(QStringLiteral("could not be read: ") + systemText(ENOENT))},
      {"no folder to make it in", "gone/Program.lock", nullptr, InstanceLock::Result::Failed,
       is(QStringLiteral("could not be created: ") + systemText(ENOENT))},
      {"no room for the lock's few bytes", "Program.lock", nullptr, InstanceLock::Result::Failed,
       is(QStringLiteral("could not be created: ") + systemText(EFBIG)), true},
      {"the lock of a copy that died, in a folder nothing may be changed in", "locked/Program.lock",
       [&](const QString& folder, const QString& path) {
         ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/locked")));
         writeFile(path, lockOf(ended, QSysInfo::machineHostName()));
         unchangeable = makeUnchangeable(folder + QStringLiteral("/locked"));
       },
       InstanceLock::Result::Failed,
       [&] {
         return QStringLiteral("was left by a copy that has ended (process %1) and could not be removed: ").arg(ended) +
                systemText(unchangeable);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(c.file));
    unchangeable = -1;
    if (c.setUp) c.setUp(dir.path(), path);
    if (::testing::Test::HasFatalFailure()) return;
    const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    auto* previousHandler = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
    if (c.noRoom) {
      struct rlimit none = limit;
      none.rlim_cur = 0;
      ::setrlimit(RLIMIT_FSIZE, &none);
    }
    InstanceLock lock(path);
    const InstanceLock::Result result = lock.tryTake();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, previousHandler);
    running.reset();
    if (making >= 0) ::close(std::exchange(making, -1));
    if (unchangeable >= 0) makeChangeable(QFileInfo(path).absolutePath());
    if (unchangeable == 0) {
      std::printf("nothing stops a change in a folder here: case \"%s\" left out\n", c.name);
      continue;
    }
    EXPECT_EQ(result, c.result);
    if (c.result != InstanceLock::Result::Failed) {
      EXPECT_TRUE(lock.failure().isEmpty()) << lock.failure().toStdString();
      continue;
    }
    EXPECT_EQ(lock.failure().toStdString(), c.failure().toStdString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System), before);
  }
}

}  // namespace
}  // namespace kestrune
