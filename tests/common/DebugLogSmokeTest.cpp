/*
 * Checks that in debug mode 0 a written line leaves nothing behind, not even the folder named by
 * the debug path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/DebugLog.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace kestrune;

TEST(DebugLogSmoke, ModeZeroWritesNothing) {
  test::ScopedMachineRoot root;
  setDebugMode(0);
  setDebugPath(root.path() + QStringLiteral("/dbg/"));
  WriteDebugLine(QStringLiteral("hello"), 5, indent::None);
  EXPECT_FALSE(QDir(root.path() + QStringLiteral("/dbg")).exists());
}
