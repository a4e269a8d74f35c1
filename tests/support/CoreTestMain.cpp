// Test main of the test programs without windows (no Qt Gui): a QCoreApplication, a private
// machine root for the whole program so that no test touches the user's real settings, and a user
// interface that fails the running test on any message box, question or file choice it did not
// script. A watchdog ends the program with the test's name should a test hang all the same.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "support/TestSupport.h"
#include "support/TestWatchdog.h"

int main(int argc, char** argv) {
  QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Far below ctest's time-out of 120 s, far above the slowest test on a loaded machine.
  ::testing::UnitTest::GetInstance()->listeners().Append(new kestrune::test::TestWatchdog(90));
  kestrune::test::installUnexpectedDialogFailure();
  return RUN_ALL_TESTS();
}
