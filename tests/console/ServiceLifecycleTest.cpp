// The service window's life through its console: disabled or open, the outputs started in their
// order, the information sources, the settings round trip that reopens the service, unloading.
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include "ConsoleTestSupport.h"
#include "common/RegistryTools.h"
#include "platform/EventWait.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"

namespace kestrune::test {
namespace {

using namespace outputtype;

// The kinds come from the program's own list, so a kind added there is seeded here as well, and
// the fixed list of nine names in the start test has to grow with it.
std::vector<SeededOutputs> oneOfEveryKind() {
  std::vector<SeededOutputs> all;
  for (int type : kOutputTypesInUpdateOrder) all.push_back({type, 1});
  return all;
}

// Scripts the settings dialog: shown, `whileOpen` runs from the event loop, then it hides itself.
class ScriptedSettingsDialog {
 public:
  // Replaces the program-wide dialog opener with one that captures this object, so the object has
  // to live as long as the opener is installed. Callers pass lambdas that hold test locals by
  // reference, so those locals must be declared before the dialog.
  explicit ScriptedSettingsDialog(std::function<void(QWidget& dialog)> whileOpen) {
    setSettingsDialogOpener([this, whileOpen](qint16 number, QWidget*) {
      ++opened;
      lastNumber = number;
      auto* dialog = new QWidget;
      dialog->show();
      // Queued, so the script runs after the opener has handed the dialog back and the event loop
      // turns; a direct call would hide the dialog before its caller had it.
      QMetaObject::invokeMethod(
          dialog,
          [dialog, whileOpen] {
            // The script comes before the hide: whatever it writes to the registry or sets on the
            // host is in place by the time the dialog closes.
            whileOpen(*dialog);
            dialog->hide();
          },
          Qt::QueuedConnection);
      return dialog;
    });
  }
  // The installed opener holds a pointer to this object, so an empty one takes its place before
  // the object goes.
  ~ScriptedSettingsDialog() { setSettingsDialogOpener({}); }
  int opened = 0;
  qint16 lastNumber = 0;
};

using ServiceLifecycle = ConsoleTest;

TEST_F(ServiceLifecycle, AServiceWithoutANameShowsTheNoticeAndOpensNothing) {
  // A port and two HTTP outputs are seeded although the name is empty, so the checks below show
  // that the missing name alone keeps them from being opened.
  seedService(1, QString(), {{QStringLiteral("OlvaneTCPControlPort"), 3}}, {{HTTP, 2}});
  ServiceConsole& c = open(1);
  EXPECT_FALSE(view_.enabled);
  EXPECT_EQ(
      view_.disabledNotice,
      QStringLiteral("This Service has not been enabled\n(To enable it, click the Settings button in the top right "
                     "corner)"));
  EXPECT_EQ(view_.stationName, QString());
  EXPECT_EQ(view_.panels.value(QStringLiteral("netcontrol")), QStringLiteral("No controller connected"));
  EXPECT_TRUE(classes_.made.empty());
  EXPECT_TRUE(ports_.requested.isEmpty());
  EXPECT_FALSE(c.controlServer().isListening());
  EXPECT_FALSE(c.updateTimer().isActive());
  EXPECT_FALSE(c.displayTimer().isActive());
  // The service info stays at number 0, not 1: a service that is not enabled is not loaded into
  // it.
  EXPECT_EQ(c.ServiceInfo()->ServiceNumber(), 0);
  EXPECT_FALSE(c.LoadSettings());

  // A window without a service number loads nothing at all.
  ServiceConsole none(&view_, testOptions());
  none.Form_Load();
  EXPECT_FALSE(none.LoadSettings());
  EXPECT_EQ(none.ServiceInfo()->ServiceNumber(), 0);
}

TEST_F(ServiceLifecycle, OpeningStartsEveryOutputInItsOrderWithTheWindowAsCallback) {
  seedService(1, QStringLiteral("Radio One"), {}, oneOfEveryKind());
  ServiceConsole& c = open(1);
  EXPECT_TRUE(view_.enabled);
  EXPECT_EQ(view_.stationName, QStringLiteral("Radio One "));
  // The journal is compared as a whole, so a missing, doubled or reordered start fails here.
  EXPECT_EQ(calls(QStringLiteral("Start")),
            (QStringList{"FileFTP1.Start", "Encoder1.Start", "KIVRelay1.Start", "Twitter1.Start", "Facebook1.Start",
                         "HTTP1.Start", "DAB1.Start", "Serial1.Start", "Custom1.Start"}));
  for (const auto& output : classes_.made) EXPECT_EQ(output->callback.get(), &c) << output->label.toStdString();
  EXPECT_GE(view_.outputListRefreshes, 1);
  EXPECT_GE(view_.itemsListRefreshes, 1);
  EXPECT_EQ(view_.currentRowSelections, 1);

  // The first update tick comes later than the others.
  EXPECT_TRUE(c.updateTimer().isActive());
  EXPECT_TRUE(c.displayTimer().isActive());
  EXPECT_EQ(c.updateTimer().interval(), 30);
  // The tick is called by hand, without waiting for the timer; the handler itself brings the
  // interval down from 30 to 10.
  c.tmrUpdateOutputs_Timer();
  EXPECT_EQ(c.updateTimer().interval(), 10);

  c.Form_Activate();
  EXPECT_EQ(host_.lastSelected, c.ServiceInfo());
}

// Each row opens service 1 afresh with one source and port. Source 0 listens on 6900 plus the port
// setting, so 3 gives 6903, and a 0 is raised to 1 and gives 6901. Sources 51 and 7 listen nowhere
// and tell the outputs at once that a controller is connected; of these two, just 51 starts the
// file poll timer.
TEST_F(ServiceLifecycle, TheInformationSourceFollowsTheServiceSetting) {
  struct Case {
    qint32 source;
    qint32 port;
    QList<qint32> listensOn;
    bool connectedAtOnce;
    bool polls;
  };
  const Case cases[] = {
      {0, 3, {6903}, false, false},  {0, 0, {6901}, false, false},  // a stored 0 is held at port 1
      {0, 20, {6920}, false, false}, {51, 3, {}, true, true},      {7, 3, {}, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(QStringLiteral("source %1 port %2").arg(k.source).arg(k.port).toStdString());
    // The journal and the port list outlive a window, so without clearing them a row would see the
    // calls of the row before.
    journal_.clear();
    ports_.requested.clear();
    // The DAB output is there to record ControllerConnected; with no output the journal would have
    // nothing to show for it.
    seedService(1, QStringLiteral("Radio One"),
                {{QStringLiteral("InfoSourceType"), k.source}, {QStringLiteral("OlvaneTCPControlPort"), k.port}},
                {{DAB, 1}});
    ServiceConsole& c = open(1);
    EXPECT_EQ(ports_.requested, k.listensOn);
    EXPECT_EQ(c.controlServer().isListening(), !k.listensOn.isEmpty());
    EXPECT_EQ(!calls(QStringLiteral("ControllerConnected")).isEmpty(), k.connectedAtOnce);
    EXPECT_EQ(c.filePollTimer().isActive(), k.polls);
    // The window is closed before the next row seeds the same service number again; the reference
    // c is not valid after this.
    console_.reset();
  }
}

TEST_F(ServiceLifecycle, APortThatIsTakenIsShownInTheNetcontrolPanel) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
  seedService(1, QStringLiteral("Radio One"), {{QStringLiteral("OlvaneTCPControlPort"), 1}});
  ConsoleOptions options = testOptions();
  // Whatever port the service asks for is mapped to the one the other server holds, so listening
  // fails without relying on 6901 being taken on this machine.
  options.listenPort = [&other](qint32) { return other.serverPort(); };
  ServiceConsole c(&view_, options);
  c.ServiceNumber = 1;
  c.Form_Load();
  EXPECT_FALSE(c.controlServer().isListening());
  // The panel names the port from the setting, 6901, not the mapped one that was really tried.
  EXPECT_EQ(view_.panels.value(QStringLiteral("netcontrol")), QStringLiteral("Unable to listen on port 6901"));
  // The service runs all the same.
  EXPECT_TRUE(c.updateTimer().isActive());
}

TEST_F(ServiceLifecycle, SavedSettingsReopenTheServiceAndMoveItsServer) {
  seedService(1, QStringLiteral("Radio One"), {{QStringLiteral("OlvaneTCPControlPort"), 1}}, {{HTTP, 1}});
  ServiceConsole& c = open(1);
  ASSERT_TRUE(c.controlServer().isListening());
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, c.controlServer().boundPort());
  ASSERT_TRUE(client.waitForConnected(5000));
  // The client can be connected before the server has accepted it, so the server's own count is
  // awaited; otherwise the later disconnect might test nothing.
  ASSERT_TRUE(waitUntil([&] { return c.controlServer().connectionCount() == 1; }, kPatienceMs) == WaitResult::Done);

  bool timersOffWhileOpen = false;
  bool inhibitedWhileOpen = false;
  // The timers and the inhibit flag are read while the dialog is open, because EditProperties has
  // put them back by the time it returns.
  ScriptedSettingsDialog dialog([&](QWidget&) {
    timersOffWhileOpen = !c.updateTimer().isActive() && !c.displayTimer().isActive();
    inhibitedWhileOpen = c.updatesInhibited();
    RegistryTools::WriteLong(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1),
                             QStringLiteral("OlvaneTCPControlPort"), 4);
    RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1), QStringLiteral("ServiceName"),
                               QStringLiteral("Radio Four"));
    // This flag makes EditProperties reopen the service; the registry writes alone are not what
    // the cancelled case below leaves out. EditProperties clears it again.
    host_.changed = true;
  });
  c.EditProperties();
  EXPECT_EQ(dialog.opened, 1);
  EXPECT_EQ(dialog.lastNumber, 1);
  EXPECT_TRUE(timersOffWhileOpen);
  EXPECT_TRUE(inhibitedWhileOpen);
  EXPECT_FALSE(c.updatesInhibited());
  EXPECT_FALSE(host_.changed);
  EXPECT_TRUE(c.updateTimer().isActive());
  EXPECT_TRUE(c.displayTimer().isActive());
  // Closed first (the old connection dropped, the output stopped), then opened on the new port.
  EXPECT_EQ(ports_.requested, (QList<qint32>{6901, 6904}));
  EXPECT_TRUE(c.controlServer().isListening());
  // The state is checked first because waitForDisconnected returns false on a socket that is
  // already unconnected.
  EXPECT_TRUE(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(5000));
  EXPECT_EQ(callsOf(QStringLiteral("HTTP1")), (QStringList{"HTTP1.Start", "HTTP1.Stop", "HTTP1.Start"}));
  EXPECT_EQ(view_.stationName, QStringLiteral("Radio Four "));
}

// The dialog closes with the host's changed flag unset, so the output sees no Stop and no second
// Start, while the timers and updates resume.
TEST_F(ServiceLifecycle, CancelledSettingsLeaveTheServiceOpenAsItWas) {
  seedService(1, QStringLiteral("Radio One"), {}, {{HTTP, 1}});
  ServiceConsole& c = open(1);
  ScriptedSettingsDialog dialog([](QWidget&) {});
  c.EditProperties();
  EXPECT_EQ(dialog.opened, 1);
  EXPECT_EQ(callsOf(QStringLiteral("HTTP1")), QStringList{"HTTP1.Start"});
  EXPECT_FALSE(c.updatesInhibited());
  EXPECT_TRUE(c.updateTimer().isActive());
}

TEST_F(ServiceLifecycle, NamingADisabledServiceInTheSettingsOpensIt) {
  seedService(1, QString(), {}, {{HTTP, 1}});
  ServiceConsole& c = open(1);
  ASSERT_FALSE(view_.enabled);
  ScriptedSettingsDialog dialog([&](QWidget&) {
    RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1), QStringLiteral("ServiceName"),
                               QStringLiteral("Radio One"));
    host_.changed = true;
  });
  c.EditProperties();
  EXPECT_TRUE(view_.enabled);
  EXPECT_EQ(view_.stationName, QStringLiteral("Radio One "));
  // No Stop comes before the Start, as the disabled service had no output running to close.
  EXPECT_EQ(callsOf(QStringLiteral("HTTP1")), QStringList{"HTTP1.Start"});
  EXPECT_EQ(c.ServiceInfo()->ServiceNumber(), 1);
}

TEST_F(ServiceLifecycle, UnloadingStopsTheServerTheOutputsAndEveryTimer) {
  // Source 51 is chosen because it runs the file poll timer, which gives unloading a third timer
  // to stop.
  seedService(1, QStringLiteral("Radio One"), {{QStringLiteral("InfoSourceType"), 51}}, {{HTTP, 1}});
  ServiceConsole& c = open(1);
  ASSERT_TRUE(c.filePollTimer().isActive());
  c.Form_Unload();
  EXPECT_TRUE(c.bUnloaded);
  EXPECT_FALSE(c.controlServer().isListening());
  EXPECT_FALSE(c.updateTimer().isActive());
  EXPECT_FALSE(c.displayTimer().isActive());
  EXPECT_FALSE(c.filePollTimer().isActive());
  EXPECT_EQ(callsOf(QStringLiteral("HTTP1")), (QStringList{"HTTP1.Start", "HTTP1.Stop"}));
  c.Form_Unload();  // harmless twice
  // Nothing runs on an unloaded window.
  c.cmdForceUpdate_Click();
  // A forced update would show as Update(2) in the journal; after unloading the click must leave
  // none.
  EXPECT_TRUE(calls(QStringLiteral("Update(2)")).isEmpty());
  c.EditProperties();
}

TEST_F(ServiceLifecycle, OnlyOneSettingsDialogIsOpenAtATime) {
  seedService(1, QStringLiteral("Radio One"));
  seedService(2, QStringLiteral("Radio Two"));
  ServiceConsole& first = open(1);
  ServiceConsole second(&view_, testOptions());
  second.ServiceNumber = 2;
  second.Form_Load();
  // The second window asks for its settings from inside the first one's dialog. Had it been let
  // through, the opener would have counted 2, and the refused call must also leave the second
  // window's updates running.
  ScriptedSettingsDialog dialog([&](QWidget&) { second.EditProperties(); });
  first.EditProperties();
  EXPECT_EQ(dialog.opened, 1);
  EXPECT_FALSE(second.updatesInhibited());
}

}  // namespace
}  // namespace kestrune::test
