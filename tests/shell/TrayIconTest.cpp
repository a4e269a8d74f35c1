// The tray icon's mouse events and menu in the test process (the offscreen platform has no tray:
// hiding while minimised is checked under Xvfb with a tray host, scripts/check-tray.sh).
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include "ShellTestSupport.h"
#include "shell/MainMenus.h"
#include "shell/frmMain.h"

namespace kestrune::test {
namespace {

class TrayIcon : public ::testing::Test {
 protected:
  TrayIcon() {
    EXPECT_TRUE(main_.start());
    sysTray_ = main_.menus().menu(QStringLiteral("mPopupSys"));
  }
  ~TrayIcon() override {
    sysTray_->hide();
    main_.requestClose(frmMain::vbFormCode);
  }
  void hideInTray() {
    main_.setWindowState(Qt::WindowMinimized);
    main_.hide();
  }
  StartupEnvironment env_{
      {QStringLiteral("/NOPREVCHECK"), QStringLiteral("/SILENT"), QStringLiteral("/Profile=Studio")}};
  frmMain main_;
  QMenu* sysTray_ = nullptr;
};

TEST_F(TrayIcon, OverAVisibleWindowTheIconDoesNothing) {
  ASSERT_NE(main_.trayIcon(), nullptr);
  main_.show();
  for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context}) {
    main_.trayIconActivated(reason);
    EXPECT_FALSE(sysTray_->isVisible()) << reason;
    EXPECT_FALSE(main_.isMinimized()) << reason;
  }
  // A minimised window that is still shown (no tray) is not one hidden in the tray either.
  main_.showMinimized();
  main_.trayIconActivated(QSystemTrayIcon::Context);
  EXPECT_FALSE(sysTray_->isVisible());
}

TEST_F(TrayIcon, AHiddenWindowComesBackByAClickADoubleClickOrRestore) {
  const std::pair<const char*, std::function<void(frmMain&)>> ways[] = {
      {"click", [](frmMain& m) { m.trayIconActivated(QSystemTrayIcon::Trigger); }},
      {"double click", [](frmMain& m) { m.trayIconActivated(QSystemTrayIcon::DoubleClick); }},
      {"Restore", [](frmMain& m) { m.menus().entry(QStringLiteral("mPopupRestore"))->trigger(); }},
  };
  for (const auto& [way, restore] : ways) {
    SCOPED_TRACE(way);
    hideInTray();
    main_.trayIconActivated(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(main_.isVisible()) << "other buttons do nothing";
    restore(main_);
    EXPECT_TRUE(main_.isVisible());
    EXPECT_FALSE(main_.isMinimized());
  }
}

TEST_F(TrayIcon, ARightClickOnAHiddenWindowsIconOpensTheTrayMenu) {
  hideInTray();
  main_.trayIconActivated(QSystemTrayIcon::Context);
  EXPECT_TRUE(sysTray_->isVisible());
  EXPECT_FALSE(main_.isVisible());
}

}  // namespace
}  // namespace kestrune::test
