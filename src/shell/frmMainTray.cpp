// The tray icon: it stands for the program from start-up to the unload. A minimised main window
// hides itself while a tray shows the icon and comes back through a click on the icon or the
// icon's Restore.
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include "common/DebugLog.h"
#include "platform/ProgramIdentity.h"
#include "shell/MainMenus.h"
#include "shell/frmMain.h"

namespace kestrune {

void frmMain::AddTrayIcon() {
  if (trayIcon_) return;
  // The pictures are SVG, drawn by Qt's SVG module (libqt6svg6): without it the icon draws
  // nothing (it is not null, only its pixmaps are), the tray shows nothing to click, and a copy
  // started hidden cannot be brought back.
  if (windowIcon().pixmap(QSize(32, 32)).isNull())
    WriteDebugLine(QStringLiteral("The tray icon has no picture: Qt's SVG module (libqt6svg6) is missing"), 5);
  trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
  trayIcon_->setObjectName(QStringLiteral("trayIcon"));
  trayIcon_->setToolTip(ProgramIdentity::current().title);
  connect(trayIcon_, &QSystemTrayIcon::activated, this, &frmMain::trayIconActivated);
  // On X11 a tray that starts later (the desktop's panel after the program) gets the icon then.
  if (QSystemTrayIcon::isSystemTrayAvailable() || QGuiApplication::platformName() == QLatin1String("xcb"))
    trayIcon_->show();
}

void frmMain::RemoveTrayIcon() {
  if (!trayIcon_) return;
  trayIcon_->hide();
  delete trayIcon_;
  trayIcon_ = nullptr;
}

bool frmMain::trayAvailable() const {
  return trayIcon_ && trayIcon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void frmMain::trayIconActivated(QSystemTrayIcon::ActivationReason reason) {
  // Only a window hidden in the tray answers the icon; over a visible window a click is nothing.
  if (isVisible() || !(windowState() & Qt::WindowMinimized)) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
      restoreWindow();
      break;
    case QSystemTrayIcon::Context:
      if (QMenu* menu = menus_->menu(QStringLiteral("mPopupSys"))) {
        activateWindow();
        menu->popup(QCursor::pos());
      }
      break;
    default:
      break;
  }
}

void frmMain::mPopupRestore_Click() { restoreWindow(); }

void frmMain::restoreWindow() {
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void frmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) MDIForm_Resize();
}

void frmMain::MDIForm_Resize() {
  if (!(windowState() & Qt::WindowMinimized) || !trayAvailable()) return;
  // Hidden once the window manager has finished minimising it; without a tray it stays an
  // ordinary minimised window, which can always be brought back.
  QTimer::singleShot(0, this, [this] {
    if ((windowState() & Qt::WindowMinimized) && trayAvailable() && !unloaded_) hide();
  });
}

}  // namespace kestrune
