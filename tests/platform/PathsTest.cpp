/*
 * Checks how paths are joined and split, and where the machine root lies and with which rights it
 * is created. The root depends on environment variables, so the second test changes them together
 * with the process umask and puts them back at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace kestrune;

TEST(Paths, JoinAndSplitAcceptBothSeparators) {
  EXPECT_EQ(joinPath(QStringLiteral("a/"), QStringLiteral("\\b\\c")), QStringLiteral("a/b/c"));
  EXPECT_EQ(splitPath(QStringLiteral("C:\\x/y\\z")), (QStringList{"C:", "x", "y", "z"}));
}

TEST(Paths, MachineRootFollowsEnvironmentAndIsPrivate) {
  test::ScopedMachineRoot root;
  EXPECT_EQ(machineRoot(), root.path());
  EXPECT_TRUE(QFileInfo(specialFolder(0x2b)).isDir());
  EXPECT_TRUE(specialFolder(0x2b).endsWith(QStringLiteral("/Common Files")));

  // A root that does not exist yet is made on first use, for its owner alone, whatever the umask;
  // both from KESTRUNE_ROOT and from the XDG default.
  QTemporaryDir parent;
  const QByteArray previousXdg = qgetenv("XDG_DATA_HOME");
  const mode_t previousMask = ::umask(022);
  struct Case {
    const char* variable;
    QString value, expected;
  } cases[] = {{"KESTRUNE_ROOT", parent.path() + "/fresh/root", parent.path() + "/fresh/root"},
               {"XDG_DATA_HOME", parent.path() + "/xdg", parent.path() + "/xdg/kestrune"}};
  for (const Case& c : cases) {
    // KESTRUNE_ROOT must go first: it still names the scoped root, or the first case's folder,
    // while the XDG default is tried.
    qunsetenv("KESTRUNE_ROOT");
    qputenv(c.variable, c.value.toUtf8());
    EXPECT_EQ(machineRoot(), c.expected);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(c.expected).constData(), &st), 0) << c.variable;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Under the umask 022 a folder made with default rights would be 0755, so 0700 shows that the
    // rights are set on purpose.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << c.variable;
  }
  ::umask(previousMask);
  if (previousXdg.isEmpty())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", previousXdg);
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
}
