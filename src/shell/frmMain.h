#pragma once
// The main window: an MDI parent that holds one service window per service of the profile, with
// the menus and the tray icon. Its work is split by concern:
//   frmMain.cpp          the window itself
//   frmMainLoad.cpp      start-up: the load sequence
//   frmMainServices.cpp  the services list
//   frmMainMenus.cpp     the menu commands
//   frmMainTray.cpp      the tray icon and hiding while minimised
//   frmMainUnload.cpp    the close protocol and the unload sequence
//   frmMainOutputMenus.cpp  the service windows' pop-up menus of the outputs grid
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

#include "console/ServiceWindowHost.h"
#include "service/cKIVService.h"

class QMdiArea;

namespace kestrune {

namespace RegistryTools {
class WriteGroup;
}
class MainMenus;
class SleepPrevention;
class StatusForm;
class frmService;

class frmMain : public QMainWindow, public ServiceWindowHost {
  Q_OBJECT

 public:
  // Why the window is asked to close (the Windows program's unload modes).
  enum UnloadMode {
    vbFormControlMenu = 0,  // the close box or the system menu: the user is asked to confirm
    vbFormCode = 1,         // the program closes itself (File > Exit after its own question)
    vbAppWindows = 2,       // the system is shutting down (SIGTERM, SIGINT): nobody is asked
  };

  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // The program's main window; none before it is made and after it is gone.
  static frmMain* instance();

  // Start-up: runs the load sequence and shows the window (minimised with "/MINIMIZED"). False
  // when the program must end at once: start-up was refused (exit code 1), or the system asked the
  // program to close meanwhile (exit code 0). The window has then unloaded itself.
  bool start();
  // The program's exit code once the window has unloaded: 1 when start-up was refused, else 0.
  int exitCode() const { return exitCode_; }
  bool isUnloaded() const { return unloaded_; }

  // Closes the program (the child windows first, then the unload sequence) unless the close is
  // refused. True when the window has unloaded. While a service updates, the close is refused and
  // may become pending (bCloseOnFinished). While a wait of some window keeps the message loop
  // running (a modeless dialog waited for, a modal dialog, an output's transfer) nothing is
  // destroyed under it: the open dialogs are cancelled and the close runs once every such wait has
  // returned (closeQueued()).
  bool requestClose(int unloadMode);
  bool closeQueued() const { return closeQueued_; }
  // The loop level of the program's main event loop: a deeper level is a wait on the stack. By
  // default the level the window was made at (tests pump events there without a loop of their
  // own); the program sets the level of the application's exec().
  void setMainLoopLevel(int level) { mainLoopLevel_ = level; }
  // The system is shutting down (SIGTERM, SIGINT): open dialogs are cancelled and the program
  // closes without asking; during start-up, start-up ends first.
  void closeForShutdown(int signalNumber);

  // ---- Members other windows use ----
  bool ServicePropertiesChanged = false;      // result of the service settings dialog
  bool bCloseOnFinished = false;              // a close is pending until the running updates end
  QPointer<cKIVService> LastSelectedService;  // the service of the window activated or right-clicked last
  // Creates, loads and places the service windows of the profile that do not exist yet; sizes and
  // centres the window; finishes the import of the previous version's settings.
  void LoadServices();
  // A service finished the update of an output type: a pending close goes ahead once no service
  // is updating (queued, never inside the running update).
  void ServiceFinished() override;
  // The service windows, window n at index n - 1 (the list only grows).
  const QList<QPointer<frmService>>& ServiceWindows() const { return serviceWindows_; }
  int NumberServices() const { return numberServices_; }
  // File > Add Service: one more service, its window placed and its settings dialog opened.
  void mnuAddService_Click();
  // File > Remove Service: the remove-service dialog, modal.
  void mnuRemoveService_Click();
  // The last service was removed: its window unloads (its service closes) and leaves the list.
  void unloadLastServiceWindow();
  void Speak(const QString& text);
  void StopSpeaking();

  // ---- What the service windows use (ServiceWindowHost) ----
  void setLastSelectedService(cKIVService* service) override { LastSelectedService = service; }
  bool servicePropertiesChanged() const override { return ServicePropertiesChanged; }
  void setServicePropertiesChanged(bool changed) override { ServicePropertiesChanged = changed; }
  bool unloadingServiceWindows() const override { return closingServiceWindows_; }
  void popUpMenu(const QString& menuName, const QString& defaultEntry, const QPoint& globalPosition) override;

  // ---- Menu commands (frmMainMenus.cpp), public so that tests drive them as the user does ----
  void mnuFile_Click();  // the File menu opens
  void mnuFileServiceProperties_Click();
  void mnuFormatCreator_Click();
  void mnuCartBrowser_Click();
  void mnuFilePageSetup_Click();
  void mnuFilePrint_Click();
  void mnuFileExit_Click();
  void mnuManual_Click();  // the Manual menu opens
  void mnuSetManually_Click();
  void mnuSocialMedia_Click();
  void mnuOlvaneFileLocations_Click();
  void mnuHelpContents_Click();
  void mnuHelpSearch_Click();
  void mnuSupportFile_Click();
  void mnuUpdateInfo_Click();
  void mnuHelpAbout_Click();
  void mPopupRestore_Click();
  void mnuSysTrayExit_Click();
  void mnuPopupServiceMainProperties_Click();
  // The active service window: none when the main window itself is the active window.
  frmService* activeServiceWindow() const;

  // ---- Tray icon (frmMainTray.cpp) ----
  // A mouse event on the tray icon; acts only while the window is hidden and minimised.
  void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
  // True when a system tray shows the icon, so that a hidden window can be brought back.
  bool trayAvailable() const;

  // ---- Parts of the window ----
  QMdiArea* mdiArea() const { return mdiArea_; }
  const MainMenus& menus() const { return *menus_; }
  QSystemTrayIcon* trayIcon() const { return trayIcon_; }
  // The help file beside the program: an application setting, none in this program.
  static QString HelpFileName();
  // True when "/MINIMIZED" or "/MINIMISED" started the program minimised.
  bool startedMinimised() const { return startMinimised_; }
  // The waiting windows shown for a pending close, oldest first.
  QList<StatusForm*> waitingWindows() const;

 signals:
  // The unload sequence has run; the program ends with exitCode().
  void windowUnloaded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool MDIForm_Load();
  // The close request: true cancels the close.
  bool MDIForm_QueryUnload(int unloadMode);
  void MDIForm_Unload();
  void ShowServiceWindows();
  void connectServiceMenus();
  void placeServiceWindow(frmService* window, int number);
  void sizeToServices();
  void finishImport(RegistryTools::WriteGroup& import);
  void closeWhenNoServiceUpdates();
  void connectMenus();
  bool confirmQuit();
  void showWaitingWindow();
  bool waitRunning() const;
  void queueClose();
  void runQueuedClose();
  bool unloadNow();
  void AddTrayIcon();
  void RemoveTrayIcon();
  void MDIForm_Resize();
  void restoreWindow();
  void showAfterLoad();
  void cancelOpenDialogs();
  void connectOutputMenus();

  QMdiArea* mdiArea_;
  std::unique_ptr<MainMenus> menus_;
  QSystemTrayIcon* trayIcon_ = nullptr;
  bool loading_ = false;
  bool shutdownRequested_ = false;
  bool startMinimised_ = false;
  bool unloaded_ = false;
  int exitCode_ = 0;
  QList<QPointer<frmService>> serviceWindows_;
  int numberServices_ = 0;
  bool closingServiceWindows_ = false;  // the service windows close for good, not to the task bar
  bool pendingCloseQueued_ = false;
  bool askingToClose_ = false;        // the close questions are open
  bool shutdownWhileAsking_ = false;  // the system asked to close meanwhile
  bool closeQueued_ = false;
  int mainLoopLevel_ = 0;
  QTimer queuedCloseTimer_;
  QList<QPointer<StatusForm>> waitingWindows_;
  std::unique_ptr<SleepPrevention> sleepPrevention_;
};

}  // namespace kestrune
