// The main window's start-up: the load sequence and the first show.
#include <QAction>
#include <QSystemTrayIcon>

#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "common/ProgramSwitches.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "shell/MainMenus.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellWindows.h"
#include "shell/StartupSwitches.h"
#include "shell/Tools4Common.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "templates/GenericItemSource.h"

namespace kestrune {

namespace {
void line(const QString& text) { WriteDebugLine(text, 5); }
}  // namespace

bool frmMain::start() {
  if (!MDIForm_Load()) return false;
  showAfterLoad();
  return true;
}

bool frmMain::MDIForm_Load() {
  using namespace startupswitches;
  loading_ = true;

  // A start that is refused ends at once with its reason: no notice about the debug folder (a
  // read-only machine root) waits on a box before it.
  holdDebugFolderNotice();
  // 1-2. The debug mode and the switches the window reads itself.
  InitialiseDebugMode();
  const QString stored = storedCommandLine(programCommandLine());
  GeneralTools::SetCommandLine(stored);
  setPreserveTempFiles(present(stored, QStringLiteral("/PRESERVETEMPFILES")));

  // 3. May the program run at all?
  QString forcedProfile;
  bool usePlayoutInterfaces = true;
  const bool mayRun = InitialiseTool(QStringLiteral("OlvaneKIV"), tooloptions::ChooseProfile, true, forcedProfile,
                                     usePlayoutInterfaces);
  releaseDebugFolderNotice(!mayRun || shutdownRequested_);
  if (!mayRun || shutdownRequested_) {
    // A refused start ends with 1; a close asked for by the system meanwhile is a normal close.
    exitCode_ = shutdownRequested_ ? 0 : 1;
    loading_ = false;
    frmSplash::unload();
    MDIForm_Unload();
    return false;
  }

  // 4-5.
  const ProgramIdentity& id = ProgramIdentity::current();
  line(QString());
  line(QStringLiteral("Starting Kestrune KIV v") + id.versionText());
  line(QStringLiteral("Loading Splash Screen"));
  frmSplash* splash = frmSplash::load();
  splash->showModeless();
  if (frmSplash::loaded()) frmSplash::loaded()->SetCurrentAction(QStringLiteral("Initialising settings.."));

  // 6. The generic item source's field definitions.
  for (auto& definition : GenericFieldDefinitions()) definition = std::make_shared<cTextField>();
  LoadGenericFieldDefinitions();

  // 7. Without a help file there is nothing to show under Help > Contents.
  const QString helpFile = HelpFileName();
  if (helpFile.isEmpty() || FileSystemTools::FileLength(joinPath(id.programFolder(), helpFile)) <= 0) {
    for (const char* name : {"mnuHelpContents", "mnuHelpSearch", "mnuHelpBar2"}) {
      if (QAction* entry = menus_->entry(QString::fromLatin1(name))) entry->setVisible(false);
    }
  }

  // 8.
  setNumberItems(50);
  setWindowTitle(id.title);
  if (QAction* social = menus_->entry(QStringLiteral("mnuSocialMedia"))) social->setVisible(true);

  // 9. The audio browser, hidden until a menu or the manual entry window shows it.
  if (const auto& create = shellWindowOpeners().createCartBrowser) create();

  // 10.
  frmSplash::unload();
  line(QStringLiteral("Displayed OK"));
  // Asked to close meanwhile (a message box was up): no service opens its ports and outputs.
  if (shutdownRequested_) {
    loading_ = false;
    MDIForm_Unload();
    return false;
  }

  // 11-13.
  AddTrayIcon();
  LoadServices();
  line(QStringLiteral("Loaded Services OK"));
  ShowServiceWindows();
  line(QStringLiteral("Shown Services OK"));

  // 14.
  startMinimised_ = present(stored, QStringLiteral("/MINIMIZED")) || present(stored, QStringLiteral("/MINIMISED"));
  loading_ = false;

  // Asked to close while the services loaded or were shown: they are up now, so they close as
  // at any close by the system, before the window unloads.
  if (shutdownRequested_ && requestClose(vbAppWindows)) return false;
  return true;
}

void frmMain::showAfterLoad() {
  if (!startMinimised_) {
    show();
    return;
  }
  // Minimised means hidden in the tray; without a tray the window is minimised as usual, so that
  // it can always be brought back.
  if (QSystemTrayIcon::isSystemTrayAvailable() && trayIcon_) {
    setWindowState(windowState() | Qt::WindowMinimized);
  } else {
    showMinimized();
  }
}

}  // namespace kestrune
