// The main window's close and unload.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>

#include "common/DebugLog.h"
#include "shell/Tools4Common.h"
#include "shell/frmMain.h"
#include "templates/GenericItemSource.h"

namespace kestrune {

void frmMain::closeEvent(QCloseEvent* event) {
  if (unloaded_ || requestClose(vbFormControlMenu)) {
    event->accept();
  } else {
    event->ignore();
  }
}

bool frmMain::requestClose(int unloadMode) {
  if (unloaded_) return true;
  if (MDIForm_QueryUnload(unloadMode)) return false;
  // The service windows are child windows: they close first, each in its own way.
  closingServiceWindows_ = true;
  mdiArea_->closeAllSubWindows();
  closingServiceWindows_ = false;
  if (!mdiArea_->subWindowList().isEmpty()) return false;
  MDIForm_Unload();
  hide();
  return true;
}

bool frmMain::MDIForm_QueryUnload(int) { return false; }

void frmMain::closeForShutdown(int signalNumber) {
  WriteDebugLine(QStringLiteral("frmMain - closing on signal %1").arg(signalNumber), 5);
  shutdownRequested_ = true;
  cancelOpenDialogs();
  // During start-up the load sequence ends first and then unloads the window.
  if (loading_) return;
  requestClose(vbAppWindows);
}

// As when the system shuts down: every dialog still open is cancelled, none is answered.
void frmMain::cancelOpenDialogs() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* w : windows) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog && dialog->isVisible()) dialog->reject();
  }
}

void frmMain::MDIForm_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  // 1.
  LastSelectedService = nullptr;
  // 2. The audio browser belongs to the service console.
  // 3. Windows still open that are not child windows of this one (waiting windows, dialogs).
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    QWidget* w = *it;
    if (w != this && w->isVisible() && w->windowType() != Qt::Popup) w->close();
  }
  // 4-6.
  RemoveTrayIcon();
  for (auto& definition : GenericFieldDefinitions()) definition.reset();
  TerminateTool();
  emit windowUnloaded();
}

}  // namespace kestrune
