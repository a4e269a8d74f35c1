// The main window's menu commands. Commands for the active window act on the active service
// window and do nothing when the main window itself is active; commands whose window belongs to
// another subsystem go through the installed openers (ShellWindows.h).
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMdiArea>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include "common/FileSystemTools.h"
#include "common/GeneralProcedures.h"
#include "console/ui/frmService.h"
#include "outputs/social/ui/SocialPostCommand.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "playout/PlayoutGeneralInterface.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"
#include "shell/ShellWindows.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"
#include "shell/frmPrintPreview.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ModalDialog.h"

namespace kestrune {

void frmMain::connectMenus() {
  const std::initializer_list<std::pair<const char*, void (frmMain::*)()>> commands{
      {"mnuFileServiceProperties", &frmMain::mnuFileServiceProperties_Click},
      {"mnuFormatCreator", &frmMain::mnuFormatCreator_Click},
      {"mnuCartBrowser", &frmMain::mnuCartBrowser_Click},
      {"mnuFilePageSetup", &frmMain::mnuFilePageSetup_Click},
      {"mnuFilePrint", &frmMain::mnuFilePrint_Click},
      {"mnuFileExit", &frmMain::mnuFileExit_Click},
      {"mnuSetManually", &frmMain::mnuSetManually_Click},
      {"mnuSocialMedia", &frmMain::mnuSocialMedia_Click},
      {"mnuOlvaneFileLocations", &frmMain::mnuOlvaneFileLocations_Click},
      {"mnuHelpContents", &frmMain::mnuHelpContents_Click},
      {"mnuHelpSearch", &frmMain::mnuHelpSearch_Click},
      {"mnuSupportFile", &frmMain::mnuSupportFile_Click},
      {"mnuUpdateInfo", &frmMain::mnuUpdateInfo_Click},
      {"mnuHelpAbout", &frmMain::mnuHelpAbout_Click},
      {"mPopupRestore", &frmMain::mPopupRestore_Click},
      {"mnuSysTrayExit", &frmMain::mnuSysTrayExit_Click},
      {"mnuPopupServiceMainProperties", &frmMain::mnuPopupServiceMainProperties_Click},
  };
  for (const auto& [name, handler] : commands) {
    if (QAction* entry = menus_->entry(QString::fromLatin1(name))) connect(entry, &QAction::triggered, this, handler);
  }
  // Two menus bring their entries up to date as they open.
  if (QMenu* file = menus_->menu(QStringLiteral("mnuFile")))
    connect(file, &QMenu::aboutToShow, this, &frmMain::mnuFile_Click);
  if (QMenu* manual = menus_->menu(QStringLiteral("mnuManual")))
    connect(manual, &QMenu::aboutToShow, this, &frmMain::mnuManual_Click);
}

frmService* frmMain::activeServiceWindow() const {
  // The current sub-window stays current while a menu or a dialog of the program has the focus.
  return qobject_cast<frmService*>(mdiArea_->currentSubWindow());
}

// ---- File -----------------------------------------------------------------------------------

void frmMain::mnuFile_Click() {
  if (QAction* properties = menus_->entry(QStringLiteral("mnuFileServiceProperties")))
    properties->setEnabled(activeServiceWindow() != nullptr);
  // No window of the program can print.
  if (QAction* print = menus_->entry(QStringLiteral("mnuFilePrint"))) print->setEnabled(false);
}

void frmMain::mnuFileServiceProperties_Click() {
  if (frmService* window = activeServiceWindow()) window->EditProperties();
}

void frmMain::mnuPopupServiceMainProperties_Click() { mnuFileServiceProperties_Click(); }

void frmMain::mnuFormatCreator_Click() {
  frmFormatCreator::setPreviewService(LastSelectedService);
  frmFormatCreator creator(this);
  execModal(creator);
}

void frmMain::mnuCartBrowser_Click() {
  if (const auto& show = shellWindowOpeners().showCartBrowser) show();
}

void frmMain::mnuFilePageSetup_Click() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  execModal(dialog);
}

// The entry is hidden and no window of the program can print: nothing to do.
void frmMain::mnuFilePrint_Click() {}

void frmMain::mnuFileExit_Click() {
  if (confirmQuit()) requestClose(vbFormCode);
}

void frmMain::mnuSysTrayExit_Click() { mnuFileExit_Click(); }

// ---- Manual ---------------------------------------------------------------------------------

void frmMain::mnuManual_Click() {
  if (QAction* manually = menus_->entry(QStringLiteral("mnuSetManually")))
    manually->setEnabled(activeServiceWindow() != nullptr);
}

void frmMain::mnuSetManually_Click() {
  frmService* window = activeServiceWindow();
  const cKIVService* service = window ? window->ServiceInfo() : nullptr;
  if (!service) return;
  ManualEntryPresets presets;
  presets.presenterFullname = service->GetSpecialElementByName(QStringLiteral("PRESENTERFULLNAME"), true);
  presets.presenterReference = service->GetSpecialElementByName(QStringLiteral("PRESENTERREFERENCE"), true);
  presets.showReference = service->GetSpecialElementByName(QStringLiteral("SHOWREFERENCE"), true);
  presets.showTitle = service->GetSpecialElementByName(QStringLiteral("SHOWTITLE"), true);
  if (const auto& show = shellWindowOpeners().showManualEntry) show(window, presets, this);
}

void frmMain::mnuSocialMedia_Click() {
  QPointer<cKIVService> service = LastSelectedService;
  if (!service || !ShowSocial(service)) return;
  // The post shows in the items grid of the service that sent it (gone meanwhile: nothing).
  for (const QPointer<frmService>& window : serviceWindows_) {
    if (service && window && window->ServiceInfo() == service) window->UpdateItemsList();
  }
}

// ---- Settings -------------------------------------------------------------------------------

void frmMain::mnuOlvaneFileLocations_Click() {
  PlayoutGeneralInterface* general = PlayoutGeneralInterface::current();
  if (!general) return;
  // The dialog floats above other windows when the main window does.
  const bool floating = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (!general->ShowFileLocations(true, true, floating, this)) return;
  // The locations changed: the profile opens again with them. Failures are not reported.
  if (PlayoutGeneralInterface* again = PlayoutGeneralInterface::current()) {
    again->ReloadProfile(ProfileName(), true);
    again->AttachApplication(QCoreApplication::instance(), true);
  }
}

// ---- Help -----------------------------------------------------------------------------------

// A help file, when one is configured, opens with the desktop's viewer for it; there is no
// separate search.
void frmMain::mnuHelpContents_Click() {
  const QString name = HelpFileName();
  if (name.isEmpty()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(joinPath(ProgramIdentity::current().programFolder(), name)));
}

void frmMain::mnuHelpSearch_Click() { mnuHelpContents_Click(); }

void frmMain::mnuSupportFile_Click() {
  if (const auto& show = shellWindowOpeners().showSupportFile) show(this);
}

void frmMain::mnuUpdateInfo_Click() {
  const QString file = GetUpdateInfoFileName();
  if (FileSystemTools::FileLength(file) <= 0) return;
  frmPrintPreview preview(this);
  preview.DisplayFile(file, QStringLiteral("Update Information"), 1, false);
}

void frmMain::mnuHelpAbout_Click() {
  frmAbout about(this);
  execModal(about);
}

}  // namespace kestrune
