// The main window's services list: one service window per service of the profile, stacked one
// below the other; the first start after an upgrade imports the previous version's settings; the
// deferred close that waits for the running updates.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <optional>

#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "common/RegistryWriteGroup.h"
#include "console/ui/frmService.h"
#include "platform/ProgramIdentity.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"
#include "shell/SleepPrevention.h"
#include "shell/frmMain.h"
#include "widgets/DialogMetrics.h"

namespace kestrune {

namespace {
constexpr RegRoot HKLM = RegistryTools::HKEY_LOCAL_MACHINE;
const QString kNumberServices = QStringLiteral("NumberServices");

// Main window sizes, in twips.
constexpr int kExtraClientHeight = 60;
constexpr int kScrollBarRoom = 240;
constexpr int kScreenMargin = 600;
constexpr int kMinimumHeight = 4305;

void line(const QString& text) { WriteDebugLine(text, 5); }
}  // namespace

void frmMain::LoadServices() {
  WriteDebugLine(QStringLiteral("Start frmMain:LoadServices"), 10, indent::In);
  const QString currentKey = CurrentServicesKey(ProfileName());
  setServicesKey(currentKey);
  if (!RegistryTools::KeyExists(HKLM, currentKey)) {
    setImportingPreviousVersion(true);
    setServicesKey(PreviousServicesKey(ProfileName()));
  }

  // Neither the system nor the display sleeps while the program runs.
  if (!sleepPrevention_) {
    sleepPrevention_ = std::make_unique<SleepPrevention>();
    sleepPrevention_->start(ProgramIdentity::current().title, QStringLiteral("Publishing what the station is playing"));
  }

  setCursor(Qt::WaitCursor);
  int count = RegistryTools::ReadLong(HKLM, ServicesKey(), kNumberServices, 1);
  line(QStringLiteral("Found %1 KIV Services in Registry").arg(count));
  if (count < 1) count = 1;
  numberServices_ = count;
  if (QAction* remove = menus_->entry(QStringLiteral("mnuRemoveService"))) remove->setEnabled(count > 1);

  // An import is kept whole or not at all: everything written while the imported services load
  // and are stored again goes to the registry in one write at the end.
  std::optional<RegistryTools::WriteGroup> import;
  if (ImportingPreviousVersion()) import.emplace();

  line(QStringLiteral("Pre-create Services"));
  for (int n = 1; n <= count; ++n) {
    if (serviceWindows_.size() >= n) continue;
    try {
      auto* window = new frmService;
      serviceWindows_.append(window);
      mdiArea_->addSubWindow(window);
      window->setServiceNumber(static_cast<qint16>(n));
      window->Form_Load();
      placeServiceWindow(window, n);
    } catch (...) {
      // One window that cannot be made does not keep the others from loading.
      WriteDebugLine(QStringLiteral("Service %1 could not be created").arg(n), 5);
    }
  }
  line(QStringLiteral("Services Created OK"));
  sizeToServices();
  unsetCursor();

  if (import) {
    setImportingPreviousVersion(false);
    setServicesKey(currentKey);
    finishImport(*import);
  }
  WriteDebugLine(QStringLiteral("Finish frmMain:LoadServices"), 10, indent::Out);
}

// Writes "NumberServices" and every imported service under the current tree, in the one write of
// `import`; nothing when a service could not be read whole, so that the next start imports again
// instead of starting with services that lost their outputs.
void frmMain::finishImport(RegistryTools::WriteGroup& import) {
  QStringList incomplete;
  for (const QPointer<frmService>& window : serviceWindows_) {
    const cKIVService* service = window ? window->ServiceInfo() : nullptr;
    if (service && service->ServiceNumber() > 0 && service->LoadedIncompletely())
      incomplete << QString::number(service->ServiceNumber());
  }
  QString failed;
  if (incomplete.isEmpty()) {
    RegistryTools::WriteLong(HKLM, ServicesKey(), kNumberServices, numberServices_, 0);
    for (const QPointer<frmService>& window : serviceWindows_) {
      cKIVService* service = window ? window->ServiceInfo() : nullptr;
      if (service && !service->StoreServiceInformation()) {
        failed = QString::number(service->ServiceNumber());
        break;
      }
    }
  }
  if (!incomplete.isEmpty() || !failed.isEmpty()) {
    import.discard();
    const QString which =
        incomplete.isEmpty() ? QStringLiteral("Service ") + failed + QStringLiteral(" could not be stored")
        : incomplete.size() == 1
            ? QStringLiteral("Service ") + incomplete.front() + QStringLiteral(" could not be read completely")
            : QStringLiteral("Services ") + incomplete.join(QStringLiteral(", ")) +
                  QStringLiteral(" could not be read completely");
    ReportError(QStringLiteral("importing the settings of the previous version: ") + which +
                    QStringLiteral(", so nothing has been imported. The import is tried again at the next start."),
                0, false);
    return;
  }
  if (!import.commit())
    ReportError(QStringLiteral("importing the settings of the previous version: the registry could not be written, so "
                               "nothing has been imported. The import is tried again at the next start."),
                0, false);
}

void frmMain::placeServiceWindow(frmService* window, int number) {
  window->setGeometry(0, twipsToPixelsY(this, (number - 1) * frmService::kHeightTwips),
                      twipsToPixelsX(this, frmService::kWidthTwips), twipsToPixelsY(this, frmService::kHeightTwips));
}

// The main window holds every service window without scrolling, one wide; on a screen too low for
// that it is cut to the screen, with room for the scroll bar.
void frmMain::sizeToServices() {
  // The frame that the window manager adds is known once the window shows.
  const int frameWidth = isVisible() ? frameGeometry().width() - geometry().width() : 0;
  const int frameHeight = isVisible() ? frameGeometry().height() - geometry().height() : 0;
  const int border = 2 * mdiArea_->frameWidth();
  const int menuHeight = menuBar()->isVisible() || !isVisible() ? menuBar()->sizeHint().height() : 0;
  int clientHeight =
      menuHeight + border + twipsToPixelsY(this, numberServices_ * frmService::kHeightTwips + kExtraClientHeight);
  int clientWidth = border + twipsToPixelsX(this, frmService::kWidthTwips);
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect available = s ? s->availableGeometry() : QRect(0, 0, 1280, 1024);
  const int tallest = available.height() - twipsToPixelsY(this, kScreenMargin);
  if (frameHeight + clientHeight > tallest) {
    clientWidth += twipsToPixelsX(this, kScrollBarRoom);
    clientHeight = tallest - frameHeight;
  }
  line(QStringLiteral("Pre-set window size OK"));
  // The height may shrink down to the least height; the width is fixed.
  setMinimumHeight(std::max(1, twipsToPixelsY(this, kMinimumHeight) - frameHeight));
  setMaximumWidth(clientWidth);
  setMinimumWidth(clientWidth);
  resize(clientWidth, std::max(minimumHeight(), clientHeight));
  move(available.x() + (available.width() - clientWidth - frameWidth) / 2, available.y());
  line(QStringLiteral("Set window size OK"));
}

void frmMain::ShowServiceWindows() {
  for (const QPointer<frmService>& window : serviceWindows_) {
    if (window) window->show();
  }
}

void frmMain::ServiceFinished() {
  if (!bCloseOnFinished || pendingCloseQueued_) return;
  // Never inside the update that is running: the close is looked at again from the event loop.
  pendingCloseQueued_ = true;
  QMetaObject::invokeMethod(this, &frmMain::closeWhenNoServiceUpdates, Qt::QueuedConnection);
}

void frmMain::closeWhenNoServiceUpdates() {
  pendingCloseQueued_ = false;
  // While the close questions are open the close stays pending; they look again when answered.
  if (!bCloseOnFinished || unloaded_ || askingToClose_) return;
  for (const QPointer<frmService>& window : serviceWindows_) {
    const cKIVService* service = window ? window->ServiceInfo() : nullptr;
    // Still updating: its own next UpdateFinished brings the close back here.
    if (service && service->Updating) return;
  }
  bCloseOnFinished = false;
  requestClose(vbFormCode);
}

}  // namespace kestrune
