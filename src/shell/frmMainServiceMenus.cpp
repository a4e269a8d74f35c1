// The main window's File menu entries that add and remove services.
#include <QAction>
#include <QMdiArea>

#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "console/ui/frmService.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"
#include "shell/frmMain.h"
#include "shell/frmRemoveService.h"
#include "widgets/ModalDialog.h"

namespace kestrune {

namespace {
void line(const QString& text) { WriteDebugLine(text, 5); }
}  // namespace

void frmMain::connectServiceMenus() {
  if (QAction* add = menus_->entry(QStringLiteral("mnuAddService")))
    connect(add, &QAction::triggered, this, [this] { mnuAddService_Click(); });
  // LoadServices enables this entry just when it counts more than one service.
  if (QAction* remove = menus_->entry(QStringLiteral("mnuRemoveService")))
    connect(remove, &QAction::triggered, this, [this] { mnuRemoveService_Click(); });
}

void frmMain::mnuAddService_Click() {
  line(QStringLiteral("Incrementing NumberServices"));
  // The member itself is left alone here: LoadServices sets it from the registry, so a failed
  // write leaves the old count standing.
  const int count = numberServices_ + 1;
  if (!WriteOrReportProblem(QStringLiteral("adding a Service: the registry could not be written"), [&] {
        return RegistryTools::WriteLong(RegistryTools::HKEY_LOCAL_MACHINE, ServicesKey(),
                                        QStringLiteral("NumberServices"), count, 0);
      }))
    return;
  line(QStringLiteral("Loading New Service info"));
  // Numbers that already have a window are skipped: going from 2 services to 3 creates window 3
  // alone.
  LoadServices();
  // Service numbers start at 1 and list positions at 0, so service 3 is at index 2; a shorter list
  // gives null here.
  QPointer<frmService> window = serviceWindows_.value(count - 1);
  if (!window) return;
  line(QStringLiteral("Displaying New Service"));
  window->show();
  mdiArea_->setActiveSubWindow(window);
  line(QStringLiteral("Editing New Service"));
  window->EditProperties();
}

void frmMain::mnuRemoveService_Click() {
  frmRemoveService dialog(*this, this);
  execModal(dialog);
}

// Drops the highest-numbered window from the list; the stored count and numberServices_ stay as
// they are.
void frmMain::unloadLastServiceWindow() {
  if (serviceWindows_.isEmpty()) return;
  QPointer<frmService> window = serviceWindows_.takeLast();
  // The entry is already off the list, even when its window was destroyed earlier.
  if (!window) return;
  // The window closes for good, as when the program ends, rather than going to the task bar.
  const bool closing = closingServiceWindows_;
  closingServiceWindows_ = true;
  window->close();
  // Restoring the saved value, not false, keeps the flag set for a caller that had set it.
  closingServiceWindows_ = closing;
}

}  // namespace kestrune
