#include "shell/frmMain.h"

#include <QIcon>
#include <QMdiArea>
#include <QMenuBar>
#include <QSystemTrayIcon>

#include "platform/ProgramIdentity.h"
#include "console/frmService.h"
#include "shell/MainMenus.h"
#include "shell/SleepPrevention.h"

static void initShellResources() { Q_INIT_RESOURCE(Shell); }

namespace kestrune {

namespace {
QPointer<frmMain> g_mainWindow;
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  initShellResources();
  g_mainWindow = this;
  setServiceWindowHost(this);
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(ProgramIdentity::current().title);
  setWindowIcon(QIcon(QStringLiteral(":/kestrune/shell/pictures/kiv.svg")));
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName(QStringLiteral("mdiArea"));
  setCentralWidget(mdiArea_);
  menus_ = std::make_unique<MainMenus>(menuBar(), this);
  connectServiceMenus();
  // One service window wide and the least height the window may have, until the services size it.
  resize(800, 287);
}

frmMain::~frmMain() {
  if (g_mainWindow == this) g_mainWindow = nullptr;
  if (serviceWindowHost() == this) setServiceWindowHost(nullptr);
}

frmMain* frmMain::instance() { return g_mainWindow; }

QString frmMain::HelpFileName() { return {}; }

void frmMain::Speak(const QString&) {}

void frmMain::StopSpeaking() {}

// The tray icon stands for the program while its window is hidden; it carries the program's
// icon and its title as the tip.
void frmMain::AddTrayIcon() {
  if (trayIcon_) return;
  trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
  trayIcon_->setObjectName(QStringLiteral("trayIcon"));
  trayIcon_->setToolTip(ProgramIdentity::current().title);
  // A window hidden in the tray comes back with a click on the icon.
  connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (isVisible() || !(windowState() & Qt::WindowMinimized)) return;
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    activateWindow();
  });
  if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon_->show();
}

void frmMain::RemoveTrayIcon() {
  if (!trayIcon_) return;
  trayIcon_->hide();
  delete trayIcon_;
  trayIcon_ = nullptr;
}

}  // namespace kestrune
