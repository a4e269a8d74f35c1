#pragma once
// The behaviour of one service window, without the window: it owns the service object, the
// control server of the controller link, the three timers and the item setters, and shows what
// happens through an iServiceView (frmService, or a test's stand-in). Its work is split by
// concern:
//   ServiceConsole.cpp            life: load, opening and closing the service, unload
//   ServiceConsoleSources.cpp     the information sources: the controller's port, the generic file poll
//   ServiceConsoleItems.cpp       the four item setters and the travel-flag decisions
//   ServiceConsoleUpdates.cpp     when the service updates its outputs: UpdateOutputs, the timers, Force Update
//   ServiceConsoleController.cpp  the controller's lines, logon and logoff, the HELP and STATUS? texts
//   ServiceConsoleOutputs.cpp     starting the outputs, their status reports and the progress events
//   ServiceConsoleOutputManagement.cpp  adding, editing and deleting outputs, an output's status text
//   ServiceConsoleSettings.cpp    the service settings dialog round trip
//
// Everything runs on the GUI thread. An output may keep the message loop running while it works,
// so controller lines, timer ticks and button clicks can reach the console in the middle of an
// update; the console then runs no second update but remembers the request and runs it once the
// current one has ended. The console is never deleted while one of its members is on the stack:
// the window hands itself to releaseWhenIdle instead.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "controllink/RelayPath.h"
#include "controllink/uNetControlServer.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "service/iKIVOutputCallback.h"

// The windows the console hands on (dialog owners) are only passed through, never used here.
class QWidget;

namespace kestrune {

class iServiceView;

// What tests change: the periods of the three timers and the port the control server takes.
struct ConsoleOptions {
  int firstUpdateMs = 3000;  // the update timer's first tick after the service opened
  int updateMs = 1000;       // its later ticks
  int displayMs = 1000;      // the outputs grid's refresh timer
  int filePollMs = 1000;     // the generic file poll
  // The port actually listened on for the one the service asks for (none: that one).
  std::function<qint32(qint32 requestedPort)> listenPort;
};

class ServiceConsole : public QObject, public iKIVOutputCallback {
  Q_OBJECT

 public:
  // A change of the information is sent once it has been quiet this long.
  static constexpr double kQuietSeconds = 1.5;

  ServiceConsole(iServiceView* view, const ConsoleOptions& options = {}, QObject* parent = nullptr);
  ~ServiceConsole() override;

  // ---- Public state of the window ----
  qint16 ServiceNumber = 0;  // set before Form_Load; 0 means no service
  bool bUnloaded = false;    // true once the window has unloaded
  cKIVService* ServiceInfo() const { return service_.get(); }

  // ---- Life (ServiceConsole.cpp) ----
  // The window's load: the control server's application object, the "netcontrol" panel, the
  // service object, then LoadSettings.
  void Form_Load();
  // Closes the service and, when it has a name in the registry, opens it again (outputs, source,
  // timers); else shows the disabled notice. True when the service is enabled.
  bool LoadSettings();
  // Stores the service and all its outputs; true.
  bool SaveSettings();
  // The window was activated: its service becomes the host's last selected service.
  void Form_Activate();
  // The window unloads: the control server stops, the service closes. Harmless twice.
  void Form_Unload();

  // ---- Item intake (ServiceConsoleItems.cpp) ----
  // Each stores the item in its slot unless it equals the item there; true when it was stored.
  // With bUpdateOutputs the change is marked and the items grid refreshed, and with the service's
  // InstantUpdate the outputs are updated at once. Next and previous slots count from 1 to 50.
  bool SetCurrentItem(PlayoutItemPtr& item, bool bUpdateOutputs);
  bool SetNextItem(qint16 ItemIndex, PlayoutItemPtr& item, bool bUpdateOutputs);
  bool SetPreviousItem(qint16 ItemIndex, PlayoutItemPtr& item, bool bUpdateOutputs);
  bool SetComingSoonItem(PlayoutItemPtr& item, bool bUpdateOutputs);

  // ---- Update scheduling (ServiceConsoleUpdates.cpp) ----
  // Marks a change of the service's information: the update timer sends it once it has been quiet
  // for kQuietSeconds (unless an immediate update sends it first).
  void MarkInformationChange();
  // Updates the outputs: mode 0 periodic (only what is new, or the types whose interval passed),
  // 1 new information, 2 forced. Refused while the settings dialog is open; while the service's
  // work runs, the service remembers it (the strongest mode) and runs it when that work has ended.
  void UpdateOutputs(qint32 ForceMode);
  // True while information is marked that no update has sent yet.
  bool informationWaiting() const { return LastOutputUpdate != informationChanges_; }
  // True while an update runs, and while the service sends the item-near-end or travel texts: work
  // that a close waits for. The host's ServiceFinished is called whenever such work has ended.
  bool updateRunning() const { return updateDepth_ > 0 || (service_ && service_->WorkInProgress()); }
  bool updatesInhibited() const { return InhibitUpdates; }
  // Handlers of the timers and the Force Update button (the timers call them; tests may too).
  void tmrUpdateOutputs_Timer();
  void tmrUpdateOutputsDisplay_Timer();
  void tmrCheckInfoFile_Timer();
  void cmdForceUpdate_Click();

  // ---- Controller (ServiceConsoleController.cpp) ----
  // A line from the manual entry window: handled as a line from the controller.
  void SetKIVInformation(const QString& line);
  void MessageFromController(const QString& line);
  QString GetHelpMessage() const;
  QString GetStatusMessage() const;
  void ControllerLoggedOn(const ControllerClient& client);
  void ControllerLoggedOff();

  // ---- Outputs (ServiceConsoleOutputs.cpp) ----
  // An output's status changed: its row's status is refreshed when the service has it.
  void UpdateStatusDisplay(iKIVOutput* KIVOutput) override;

  // ---- Output management (ServiceConsoleOutputManagement.cpp) ----
  // The outputs grid's row of an output is found through its type and number texts. A change of
  // the service's outputs (an add, a restart after an edit, a replacement, a removal) that is asked
  // for while the service drives its outputs waits until that work has ended.
  // Asks which kind of output to add, lets the user set up the new output in its kind's dialog,
  // then adds, starts and stores it.
  void cmdAddOutput_Click();
  // Edits the output of the outputs grid's current row in its kind's dialog.
  void EditOutput();
  // Deletes the output of the current row once the user has confirmed.
  void DeleteOutput();
  // Shows the full status text of the current row's output, for the kinds whose status can be
  // long (File/FTP, HTTP, streaming server, custom).
  void ShowOutputStatus();

  // ---- Settings (ServiceConsoleSettings.cpp) ----
  // Opens the service settings dialog without making it modal and waits for it with the message
  // loop running (this console's updates are refused meanwhile); after OK the service reopens with
  // its new settings.
  void EditProperties();
  // True while this console's settings dialog is open (EditProperties waits for it).
  bool settingsDialogOpen() const { return !settingsDialog_.isNull(); }

  // ---- Parts, for the window and tests ----
  uNetControlServer& controlServer() { return *server_; }
  // The identity this window gives its hops in relay paths.
  QString relayIdentity() const { return relayPath_.identity(); }
  QTimer& updateTimer() { return tmrUpdateOutputs_; }
  QTimer& displayTimer() { return tmrUpdateOutputsDisplay_; }
  QTimer& filePollTimer() { return tmrCheckInfoFile_; }
  iServiceView* view() const { return view_; }

  // True while one of the console's members that may run the message loop is on the stack.
  bool isBusy() const { return busyDepth_ > 0; }
  // Deletes `object` (the window holding this console) later, once the console is not busy.
  void releaseWhenIdle(QObject* object);

 private:
  // Counts a member that may run the message loop; the last one out releases what waits for it.
  class BusyScope {
   public:
    explicit BusyScope(ServiceConsole* console);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    QPointer<ServiceConsole> console_;
  };

  enum class Slot { Current, Next, Previous, ComingSoon };

  void connectService();
  void connectServer();
  void ServiceOpened();
  void ServiceClosed();
  void ServiceUpdateFinished();
  void StartOutputs();
  void StartInformationSource();
  void stopControlServer();
  void OutputUpdateStarting(qint32 outputType, int outputNumber);
  void OutputUpdateUpdating(qint32 outputType, int outputNumber);
  void OutputUpdateUpdated(qint32 outputType, int outputNumber);
  void OutputUpdateFinished(qint32 outputType, int outputNumber);
  void ServiceWorkEnded();
  // True when the window unloaded, its service went or the console itself was deleted while a
  // dialog or a wait held the message loop.
  static bool windowGone(const QPointer<ServiceConsole>& self);
  // windowGone for an add, which then writes its exit line.
  static bool addAbandoned(const QPointer<ServiceConsole>& self);
  void whenServiceIdle(std::function<void()> change);
  void runDeferredOutputChanges();
  bool addBuiltInOutput(int type, const QString& kindKey);
  bool addCustomOutput(const QString& kindKey);
  void appendOutput(int type, const iKIVOutputPtr& output);
  void restartOutput(int type, const iKIVOutputPtr& output, bool refresh);
  bool setItem(Slot slot, int index, PlayoutItemPtr& item, bool bUpdateOutputs);
  // Empties the next items from `firstSlot` to the last through SetNextItem (the ones that are
  // empty already stay as they are), tracing each slot when asked; true when one changed.
  bool eraseNextItemsFrom(int firstSlot, bool traced);
  void travelFlagDecision(const PlayoutItem& item);
  void clearTravelFlagWhenDue();
  void runUpdate(qint32 mode);
  void startUpdateTimer();
  void stopTimers();
  void setPanel(const QString& key, const QString& text);
  // The controller's lines (ServiceConsoleController.cpp).
  void relayControllerLine(const QString& line, const QString& path);
  // Sends a probe with `path` on through every relay output (see controllink/RelayPath.h).
  void relayProbe(const QString& path);
  // A line or probe that names this service's relay output `relay` came back (0: a path too
  // long to be anything but a ring): it goes no further. When that relay holds control at the
  // copy it feeds, the ring runs through it: the relay shows it, and the controller here gives
  // way to the next client that asks for control while the ring stands.
  void stopReturnedLine(int relay);
  void runControllerCommand(const QString& command, const QString& parameters);
  void SetItemsList(const QString& parameters);
  // A new item from an item text, its tags stripped unless the service says not to; false (the
  // item of no use) when the text is not an item text.
  bool buildItem(const QString& text, PlayoutItemPtr& item);

  iServiceView* view_;
  ConsoleOptions options_;
  std::unique_ptr<cKIVService> service_;
  std::unique_ptr<uNetControlServer> server_;
  QTimer tmrUpdateOutputs_;
  QTimer tmrUpdateOutputsDisplay_;
  QTimer tmrCheckInfoFile_;

  bool InhibitUpdates = false;  // the settings dialog is open
  // When the information last changed (monotonic milliseconds) and how many changes were marked;
  // LastOutputUpdate is the count that the last update for new information handled.
  qint64 LastInformationUpdate = 0;
  quint64 informationChanges_ = 0;
  quint64 LastOutputUpdate = 0;
  qint64 LastDisplayUpdate = -1;  // when the refresh timer last refilled the outputs grid; -1 never
  // The generic file's modification time and name when it was last read.
  QDateTime LastInfoFileTime;
  QString lastInfoFileName_;

  int updateDepth_ = 0;  // UpdateOutputs calls under way (one inside another while an output waits)

  int busyDepth_ = 0;
  std::vector<QPointer<QObject>> releaseWhenIdle_;
  QPointer<QObject> settingsDialog_;  // the settings dialog this console waits for
  // Output changes asked for while the service was busy, in the order asked.
  std::vector<std::function<void()>> deferredOutputChanges_;
  bool deferredRunQueued_ = false;
  // The way the controller's lines came through other copies, and whether a line that came back
  // was reported since the controller logged on.
  controller::RelayPath relayPath_;
  bool loopReported_ = false;
  bool strayPathReported_ = false;
};

// The service settings dialog as the console opens it: shown without being modal for the service
// of that number and returned; it hides itself when the user is done and, after OK, has written the
// registry and set the host's servicePropertiesChanged. The console deletes it afterwards. The
// console knows it as an object only: it watches it, reads its "visible" property (a window's) and
// asks its view to bring it to the front.
using SettingsDialogOpener = std::function<QObject*(qint16 serviceNumber, QWidget* owner)>;
// Installs the program's settings dialog (none: EditProperties opens nothing and changes nothing).
void setSettingsDialogOpener(SettingsDialogOpener opener);
SettingsDialogOpener settingsDialogOpener();

// The add-output dialog as the console opens it: shown modally, it returns the key of the kind the
// user chose ("15", "2 ICECAST2", "Sign.ini"), "0" when the user gave up.
using OutputTypeChooser = std::function<QString(QWidget* owner)>;
// Installs the program's add-output dialog (none: adding an output chooses nothing).
void setOutputTypeChooser(OutputTypeChooser chooser);
OutputTypeChooser outputTypeChooser();

}  // namespace kestrune
