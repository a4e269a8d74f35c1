// The main window's start-up and unload in the test process.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "HookedOutput.h"
#include "ProgramRun.h"
#include "ShellTestSupport.h"
#include "common/ProgramSwitches.h"
#include "console/ui/frmService.h"
#include "platform/ProgramIdentity.h"
#include "playout/AudioSettingsInterface.h"
#include "playout/CartStore.h"
#include "shell/MainMenus.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellWindows.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "templates/GenericItemSource.h"

namespace kestrune::test {
namespace {

QStringList startSwitches(const QStringList& more) {
  return QStringList{QStringLiteral("/NOPREVCHECK"), QStringLiteral("/SILENT"), QStringLiteral("/Profile=Studio")} +
         more;
}

TEST(MainWindow, StartUpPreparesTheWindowAndTheUnloadReleasesEverything) {
  StartupEnvironment env(startSwitches({QStringLiteral("/PRESERVETEMPFILES")}));
  ProgramIdentity saved = ProgramIdentity::current();
  ProgramIdentity id = saved;
  id.title = QStringLiteral("Kestrune Olvane KIV v4.0");
  ProgramIdentity::set(id);

  frmMain window;
  QSignalSpy unloaded(&window, &frmMain::windowUnloaded);
  ASSERT_TRUE(window.start());
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrune Olvane KIV v4.0"));
  EXPECT_EQ(frmSplash::loaded(), nullptr);
  EXPECT_TRUE(PreserveTempFiles());
  EXPECT_EQ(NumberItems(), 50);
  for (const auto& definition : GenericFieldDefinitions()) EXPECT_NE(definition, nullptr);
  // No help file: nothing to show under Help but the support file, updates and about.
  for (const char* hidden : {"mnuHelpContents", "mnuHelpSearch", "mnuHelpBar2"})
    EXPECT_FALSE(window.menus().entry(QString::fromLatin1(hidden))->isVisible()) << hidden;
  EXPECT_TRUE(window.menus().entry(QStringLiteral("mnuSupportFile"))->isVisible());
  EXPECT_TRUE(window.menus().entry(QStringLiteral("mnuSocialMedia"))->isVisible());
  ASSERT_NE(window.trayIcon(), nullptr);
  EXPECT_EQ(window.trayIcon()->toolTip(), QStringLiteral("Kestrune Olvane KIV v4.0"));
  QStringList menuBar;
  for (QAction* a : window.menuBar()->actions()) menuBar << a->text();
  EXPECT_EQ(menuBar, (QStringList{QStringLiteral("&File"), QStringLiteral("&Manual"), QStringLiteral("&Settings"),
                                  QStringLiteral("&Help")}));
  EXPECT_FALSE(window.menus().entry(QStringLiteral("mnuFilePrint"))->isVisible());
  EXPECT_EQ(window.menus().entry(QStringLiteral("mnuCartBrowser"))->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+F1")));
  ASSERT_NE(window.menus().menu(QStringLiteral("mPopupSys")), nullptr);
  EXPECT_EQ(window.menus().menu(QStringLiteral("mPopupSys"))->actions().size(), 3);
  EXPECT_NE(AudioSettingsInterface::current(), nullptr);

  ASSERT_TRUE(window.requestClose(frmMain::vbFormCode));
  EXPECT_TRUE(window.isUnloaded());
  EXPECT_EQ(unloaded.count(), 1);
  EXPECT_EQ(window.exitCode(), 0);
  EXPECT_EQ(window.trayIcon(), nullptr);
  for (const auto& definition : GenericFieldDefinitions()) EXPECT_EQ(definition, nullptr);
  EXPECT_EQ(AudioSettingsInterface::current(), nullptr);
  EXPECT_EQ(CartStore::current(), nullptr);
  EXPECT_TRUE(env.debugLines().contains(QStringLiteral("Start TerminateTool ")));
  ProgramIdentity::set(saved);
  setPreserveTempFiles(false);
}

TEST(MainWindow, MinimisedWithoutATrayIsAnOrdinaryMinimisedWindow) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
  StartupEnvironment env(startSwitches({QStringLiteral("/minimised")}));
  frmMain window;
  ASSERT_TRUE(window.start());
  EXPECT_TRUE(window.startedMinimised());
  EXPECT_TRUE(window.isMinimized());
  // It can be brought back: it is a visible, minimised window, not one hidden in a tray.
  EXPECT_TRUE(window.isVisible());

  // A window hidden in the tray comes back with a click on the tray icon, and only then.
  window.hide();
  ASSERT_NE(window.trayIcon(), nullptr);
  emit window.trayIcon()->activated(QSystemTrayIcon::Context);
  EXPECT_FALSE(window.isVisible());
  emit window.trayIcon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
  window.requestClose(frmMain::vbFormCode);
}

TEST(MainWindow, ARefusedStartUnloadsTheWindowWithExitCodeOne) {
  StartupEnvironment env({QStringLiteral("/NOPREVCHECK"), QStringLiteral("/SILENT"), QStringLiteral("/Profile=..")});
  frmMain window;
  QSignalSpy unloaded(&window, &frmMain::windowUnloaded);
  EXPECT_FALSE(window.start());
  EXPECT_TRUE(window.isUnloaded());
  EXPECT_EQ(window.exitCode(), 1);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(unloaded.count(), 1);
}

TEST(MainWindow, AShutdownClosesTheRunningWindowWithoutAsking) {
  StartupEnvironment env(startSwitches({}));
  frmMain window;
  ASSERT_TRUE(window.start());
  window.closeForShutdown(15);
  EXPECT_TRUE(window.isUnloaded());
  EXPECT_EQ(window.exitCode(), 0);
  EXPECT_TRUE(env.debugLines().contains(QStringLiteral("frmMain - closing on signal 15")));
}

// A signal while the load is under way (here while the audio browser is made, late in the load):
// start-up ends as a normal close before the tray icon and the services, so no service opens
// its control port or its outputs only to be closed again.
TEST(MainWindow, AShutdownDuringTheLoadEndsStartUpBeforeTheTrayAndTheServices) {
  StartupEnvironment env(startSwitches({}));
  frmMain window;
  ShellWindowOpeners& openers = shellWindowOpeners();
  const std::function<void()> create = openers.createCartBrowser;
  openers.createCartBrowser = [&] {
    if (create) create();
    window.closeForShutdown(15);
  };
  const bool started = window.start();
  openers.createCartBrowser = create;
  EXPECT_FALSE(started);
  EXPECT_TRUE(window.isUnloaded());
  EXPECT_EQ(window.exitCode(), 0);
  EXPECT_EQ(window.trayIcon(), nullptr);
  const QStringList lines = env.debugLines();
  EXPECT_TRUE(lines.contains(QStringLiteral("frmMain - closing on signal 15")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Displayed OK")));
  EXPECT_FALSE(lines.contains(QStringLiteral("Loaded Services OK"))) << "the services were loaded after the signal";
  EXPECT_TRUE(lines.contains(QStringLiteral("Start TerminateTool ")));
}

// A signal while the services load (here as a service reads its output's settings), after the
// load's earlier looks: once the service windows are shown start-up still ends as a normal close,
// the services closing first as at any close, rather than run on with the close lost.
TEST(MainWindow, AShutdownWhileTheServicesLoadEndsStartUpOnceTheyAreShown) {
  StartupEnvironment env(startSwitches({}));
  seedServicesWithOneOutput(1);
  HookedOutputClass outputs;
  frmMain window;
  bool signalled = false;
  outputs.onReadSettings = [&] {
    if (!std::exchange(signalled, true)) window.closeForShutdown(15);
  };
  const bool started = window.start();
  ASSERT_TRUE(signalled) << "no output settings were read";
  EXPECT_FALSE(started);
  EXPECT_TRUE(window.isUnloaded());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.exitCode(), 0);
  const QStringList lines = env.debugLines();
  QString missing;
  EXPECT_TRUE(containsInOrder(lines,
                              {QStringLiteral("frmMain - closing on signal 15"), QStringLiteral("Loaded Services OK"),
                               QStringLiteral("Shown Services OK"), QStringLiteral("Started KIVService.LoadService 0"),
                               QStringLiteral("Start TerminateTool ")},
                              &missing))
      << missing.toStdString() << "\n"
      << lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace kestrune::test
