// The main window's close protocol and unload.
//
// A close asks first (the close box: are you sure?), then looks at every service: while one is
// updating its outputs the close is refused, and the user may have it happen once the updates
// have finished (bCloseOnFinished; ServiceFinished closes then). A system shutdown (SIGTERM,
// SIGINT) asks nothing but still lets a running update finish.
//
// Many windows of the program wait with the message loop running: the settings dialog and the
// manual entry window's browser are waited for without being modal, modal dialogs run their own
// loop, outputs wait for their transfers. A close that arrives inside such a wait must not
// destroy what the wait returns to, so it cancels the open dialogs and runs once every wait has
// returned to the main loop.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QThread>
#include <QWindow>
#include <algorithm>

#include "common/DebugLog.h"
#include "console/ui/frmService.h"
#include "platform/EventWait.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "shell/ShellWindows.h"
#include "shell/StatusForm.h"
#include "shell/Tools4Common.h"
#include "shell/frmMain.h"
#include "templates/GenericItemSource.h"

namespace kestrune {

namespace {
const QString kQuitQuestion = QStringLiteral(
    "Are you sure you want to quit from Olvane KIV?\n\nIf Olvane Playout is using KIV as it's 'On-Air Controller' "
    "then it will be automatically switch itself 'Off-Air'");
const QString kUpdatingQuestion = QStringLiteral(
    "KIV cannot be closed until it has finished updating it's outputs\n\nDo you want it to close when it has "
    "finished?");

// The program's other top-level windows, in the order the program opened them.
QWidgetList otherWindows(const QWidget* main) {
  const QList<QWindow*> order = QGuiApplication::topLevelWindows();
  QWidgetList windows;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == main || !w->isVisible() || !w->windowHandle()) continue;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip) continue;
    windows << w;
  }
  std::sort(windows.begin(), windows.end(), [&](QWidget* a, QWidget* b) {
    return order.indexOf(a->windowHandle()) < order.indexOf(b->windowHandle());
  });
  return windows;
}
}  // namespace

void frmMain::closeEvent(QCloseEvent* event) {
  if (unloaded_ || requestClose(vbFormControlMenu)) {
    event->accept();
  } else {
    event->ignore();
  }
}

bool frmMain::confirmQuit() {
  return messageBox(kQuitQuestion, mb::YesNo | mb::Question | mb::DefaultButton2, ProgramIdentity::current().title,
                    this) == mb::Yes;
}

bool frmMain::requestClose(int unloadMode) {
  if (unloaded_) return true;
  if (askingToClose_) {
    // A question of this close is open. The system's close overrides whatever the user answers.
    if (unloadMode == vbAppWindows) shutdownWhileAsking_ = true;
    return false;
  }
  if (closeQueued_) return false;

  askingToClose_ = true;
  const bool cancelled = MDIForm_QueryUnload(unloadMode);
  askingToClose_ = false;
  if (unloaded_) return true;
  if (shutdownWhileAsking_) {
    shutdownWhileAsking_ = false;
    if (unloadMode != vbAppWindows) return requestClose(vbAppWindows);
  }
  // An update may have finished while a question was open: a pending close looks again.
  if (bCloseOnFinished) ServiceFinished();
  if (cancelled) return false;

  if (waitRunning()) {
    queueClose();
    return false;
  }
  return unloadNow();
}

// True cancels the close.
bool frmMain::MDIForm_QueryUnload(int unloadMode) {
  // 1. Only the close box and the system menu ask; File > Exit and the tray's Exit have asked.
  if (unloadMode == vbFormControlMenu && !confirmQuit()) return true;
  // 2. Each updating service refuses the close and offers to close once the updates are done;
  // a system shutdown takes that offer without asking.
  const bool alreadyPending = bCloseOnFinished;
  bool cancel = false;
  for (const QPointer<frmService>& window : serviceWindows_) {
    // The system asked to close while a question was open: it asks no more.
    if (shutdownWhileAsking_) break;
    const cKIVService* service = window ? window->ServiceInfo() : nullptr;
    if (!service || !service->Updating) continue;
    cancel = true;
    if (unloadMode == vbAppWindows) {
      bCloseOnFinished = true;
      if (!alreadyPending) showWaitingWindow();
      continue;
    }
    if (messageBox(kUpdatingQuestion, mb::YesNo | mb::Question, ProgramIdentity::current().title, this) == mb::Yes) {
      bCloseOnFinished = true;
      showWaitingWindow();
    }
  }
  return cancel;
}

void frmMain::showWaitingWindow() {
  auto* waiting = new StatusForm(this);
  waiting->setAttribute(Qt::WA_DeleteOnClose);
  waiting->FirstLine->setText(QStringLiteral("Updates in progress.."));
  waiting->SecondLine->setText(QStringLiteral("Waiting to exit"));
  waiting->showCentredOn(this);
  waitingWindows_.append(waiting);
}

QList<StatusForm*> frmMain::waitingWindows() const {
  QList<StatusForm*> windows;
  for (const QPointer<StatusForm>& w : waitingWindows_) {
    if (w) windows << w;
  }
  return windows;
}

// A wait is on the stack when the thread runs an event loop inside the main one, when work lets
// the pending events run from inside itself (the support file while it is made and sent), or when
// a service window's console is in a member that may run one.
bool frmMain::waitRunning() const {
  if (thread()->loopLevel() > mainLoopLevel_ || pumpingEvents()) return true;
  return std::any_of(serviceWindows_.cbegin(), serviceWindows_.cend(),
                     [](const QPointer<frmService>& w) { return w && w->console().isBusy(); });
}

void frmMain::queueClose() {
  closeQueued_ = true;
  WriteDebugLine(QStringLiteral("frmMain - the close waits until the open dialogs and waits have returned"), 5);
  // The waits end as their dialogs and windows go: cancelled, as if the user had closed them.
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  const QWidgetList windows = otherWindows(this);
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    QWidget* w = *it;
    if (qobject_cast<StatusForm*>(w)) continue;
    if (auto* dialog = qobject_cast<QDialog*>(w)) {
      dialog->reject();
    } else {
      w->close();
    }
  }
  queuedCloseTimer_.start();
}

void frmMain::runQueuedClose() {
  if (unloaded_) {
    queuedCloseTimer_.stop();
    return;
  }
  if (waitRunning()) return;
  queuedCloseTimer_.stop();
  closeQueued_ = false;
  unloadNow();
}

bool frmMain::unloadNow() {
  // 3. The service windows are child windows: they close first, each in its own way.
  closingServiceWindows_ = true;
  mdiArea_->closeAllSubWindows();
  closingServiceWindows_ = false;
  if (!mdiArea_->subWindowList().isEmpty()) return false;
  MDIForm_Unload();
  hide();
  return true;
}

void frmMain::closeForShutdown(int signalNumber) {
  WriteDebugLine(QStringLiteral("frmMain - closing on signal %1").arg(signalNumber), 5);
  shutdownRequested_ = true;
  // Nobody is there to answer: no question or notice from now on waits for a person.
  UserInterface::setUnattended(true);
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
    if (dialog && dialog->isVisible() && !qobject_cast<StatusForm*>(dialog)) dialog->reject();
  }
}

void frmMain::MDIForm_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  queuedCloseTimer_.stop();
  // 1.
  LastSelectedService = nullptr;
  // 2.
  if (const auto& release = shellWindowOpeners().releaseCartBrowser) release();
  // 3. Windows still open that are not child windows of this one (waiting windows, dialogs), the
  // last opened first.
  const QWidgetList windows = otherWindows(this);
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) (*it)->close();
  // 4-6.
  RemoveTrayIcon();
  for (auto& definition : GenericFieldDefinitions()) definition.reset();
  TerminateTool();
  emit windowUnloaded();
}

}  // namespace kestrune
