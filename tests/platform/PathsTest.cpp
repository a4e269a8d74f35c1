#include <gtest/gtest.h>

#include <QFileInfo>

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
}
