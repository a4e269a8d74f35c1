// Settings files that another user's process meets but may not read or replace: a root-owned
// hive or INI file of mode 0600, and a registry folder it cannot write. The other user is a
// helper process run as "nobody"; the test itself must run as root to set that up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "TestPrinters.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

constexpr uid_t kNobody = 65534;
const QString kKey = QStringLiteral("Software\\Test");

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

uid_t ownerOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

void own(const QString& path, uid_t uid, mode_t mode) {
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, uid), 0) << path.toStdString();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

struct Guest : ::testing::Test {
  test::ScopedMachineRoot root;
  QString registryFolder = root.path() + QStringLiteral("/registry");
  QString hive = Registry::hivePath(RegRoot::LocalMachine);
  QString iniFolder = root.path() + QStringLiteral("/OlvaneKIV4");
  QString ini = iniFolder + QStringLiteral("/Generic.ini");

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
    // A hive and an INI file as root wrote them, each with a value that must survive.
    ASSERT_TRUE(Registry::instance().setString(RegRoot::LocalMachine, kKey, QStringLiteral("Kept"), "root's value"));
    ASSERT_TRUE(QDir().mkpath(iniFolder));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\r\nKept=root's line\r\n");
    f.close();
    own(root.path(), 0, 0755);
    QFile::remove(hive + QStringLiteral(".lock"));  // the guest takes its own lock
  }

  // What the guest printed; problems are collected apart.
  QStringList runGuest(QStringList* problems) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRUNE_ROOT"), root.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
             QStringLiteral("--clear-groups"), QStringLiteral(REGISTRY_HELPER), QStringLiteral("guest"), ini});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
      if (line.startsWith(QLatin1String("problem: ")))
        *problems << line.mid(9);
      else
        out << line;
    }
    return out;
  }
};

}  // namespace

TEST_F(Guest, AnUnreadableHiveOrIniFileIsNeverReplaced) {
  // The folders are the guest's own, so only the mend stops it from renaming a new file over
  // the ones it cannot read.
  own(registryFolder, kNobody, 0700);
  own(iniFolder, kNobody, 0700);
  own(hive, 0, 0600);
  own(ini, 0, 0600);
  const QByteArray hiveBefore = readAll(hive), iniBefore = readAll(ini);

  QStringList problems;
  const QStringList out = runGuest(&problems);
  EXPECT_EQ(out, QStringList({"read: <missing>", "write: refused", "read: <missing>", "write: refused",
                              "ini: <missing>", "ini write: refused", "ini: <missing>", "ini write: refused"}));
  // The hive: told once that it cannot be read, then at each refused write; every report names it.
  EXPECT_EQ(problems.filter(hive).size(), 3) << problems.join('\n').toStdString();
  EXPECT_EQ(problems.filter("so it is not written").size(), 2);
  // The INI file: told once in the run.
  EXPECT_EQ(problems.filter(ini).size(), 1) << problems.join('\n').toStdString();
  EXPECT_EQ(problems.size(), 4);

  EXPECT_EQ(readAll(hive), hiveBefore);
  EXPECT_EQ(ownerOf(hive), 0u);
  EXPECT_EQ(readAll(ini), iniBefore);
  EXPECT_EQ(ownerOf(ini), 0u);
  EXPECT_TRUE(QDir(registryFolder).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

TEST_F(Guest, AFolderThatCannotBeWrittenRefusesTheWriteAndLosesNothing) {
  own(registryFolder, 0, 0755);
  own(hive, 0, 0644);
  own(iniFolder, 0, 0755);
  own(ini, 0, 0644);
  const QByteArray hiveBefore = readAll(hive), iniBefore = readAll(ini);

  QStringList problems;
  const QStringList out = runGuest(&problems);
  EXPECT_EQ(out, QStringList({"read: root's value", "write: refused", "read: root's value", "write: refused",
                              "ini: root's line", "ini write: refused", "ini: root's line", "ini write: refused"}));
  EXPECT_EQ(problems.filter(hive).size(), 2) << "each refused write is told, naming the file";
  EXPECT_EQ(readAll(hive), hiveBefore);
  EXPECT_EQ(readAll(ini), iniBefore);
}
