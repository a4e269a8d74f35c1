// Test main: a QApplication on the offscreen platform, a private machine root for the whole
// program so that no test touches the user's real settings, and a user interface that fails the
// running test on any message box, question or file choice it did not script (and answers it the
// way a user closing it would), so that no test can hang on a modal window. A watchdog ends the
// program with the test's name should a test hang all the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "support/TestSupport.h"
#include "support/TestWatchdog.h"
#include "widgets/DialogKeys.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Far below ctest's time-out of 120 s, far above the slowest test on a loaded machine.
  ::testing::UnitTest::GetInstance()->listeners().Append(new kestrune::test::TestWatchdog(90));
  kestrune::test::installUnexpectedDialogFailure();
  kestrune::installDialogKeys();  // the windows' keys as the programs have them
  return RUN_ALL_TESTS();
}
