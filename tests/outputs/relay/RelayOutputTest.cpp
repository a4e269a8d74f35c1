// The relay output: which lines it remembers, its status and settings, and its link to a real
// control server on loopback (logon, forwarding, reconnecting and catching the other copy up).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <memory>

#include "common/DebugLog.h"
#include "common/SystemInfo.h"
#include "controllink/uNetControlClient.h"
#include "controllink/uNetControlServer.h"
#include "outputs/relay/cKIVRelayOutput.h"
#include "outputs/ui/BroadcastOutputs.h"
#include "platform/EventWait.h"
#include "platform/Registry.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "support/DebugCapture.h"
#include "support/FloodingControlServer.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

using Kind = cKIVRelayOutput::LineKind;

constexpr int kUnitMs = 20;  // one "second" of the client's retry interval

using test::waitFor;

TEST(RelayOutputLines, KindsOfControllerLines) {
  const struct {
    const char* line;
    Kind kind;
  } cases[] = {
      {"SET LOG CURRENTITEMS,AppVer=\"4.0\" Reference=\"A1\",AppVer=\"4.0\" Reference=\"A2\"", Kind::Items},
      {"set LOG currentitems,AppVer=\"4.0\"", Kind::Items},  // command word and list head in any case
      {"SET log CURRENTITEMS,AppVer=\"4.0\"", Kind::Other},  // but "LOG" as it stands
      {"SET LOG CURRENTITEMS", Kind::Items},                 // no comma at all
      {"SET   LOG CURRENTITEMS,x", Kind::Items},             // blanks before the second word
      {"SET LOG", Kind::Other},                              // nothing after LOG
      {"SET LOG ", Kind::Other},                             // an empty list
      {"SET LOG HISTORY,AppVer=\"4.0\"", Kind::Other},
      {"SET LOGX CURRENTITEMS", Kind::Other},
      {"SETLOG CURRENTITEMS", Kind::Other},
      {"SET_PRESENTER PRESENTER=\"amy\"", Kind::Presenter},
      {"set_login amy", Kind::Presenter},
      {"SET_PRESENTER", Kind::Presenter},  // the command word alone
      {"SET_SHOW SHOW=\"Breakfast\"", Kind::Show},
      {"Set_Hour 7", Kind::Show},
      {"SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"A1\"", Kind::CurrentItem},
      {"clear_current_item", Kind::CurrentItem},
      {"SET_NEXT_ITEM AppVer=\"4.0\"", Kind::NextItem},
      {"CLEAR_NEXT_ITEM", Kind::NextItem},
      {"CLEAR_NEXT_ITEMS", Kind::ClearNextItems},
      {"SET_COMINGSOON_ITEM AppVer=\"4.0\"", Kind::ComingSoonItem},
      {"CLEAR_COMINGSOON_ITEM", Kind::ComingSoonItem},
      {"SET_PREVIOUS_ITEM AppVer=\"4.0\"", Kind::Other},  // the other copy's history is its own
      {"CLEAR_PREVIOUS_ITEMS", Kind::Other},
      {"UPDATE", Kind::Other},
      {" SET_PRESENTER amy", Kind::Other},  // the command word is what stands before the first blank
      {"", Kind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(cKIVRelayOutput::KindOfLine(QString::fromUtf8(c.line)), c.kind) << c.line;
}

TEST(RelayOutputLines, EachKindKeepsOnlyItsLatestLine) {
  cKIVRelayOutput relay;  // never started: lines are remembered all the same
  relay.SendMessageToNetwork(QStringLiteral("SET LOG CURRENTITEMS,first"));
  relay.SendMessageToNetwork(QStringLiteral("SET_PRESENTER amy"));
  relay.SendMessageToNetwork(QStringLiteral("SET_HOUR 7"));
  relay.SendMessageToNetwork(QStringLiteral("SET LOG CURRENTITEMS,second"));
  relay.SendMessageToNetwork(QStringLiteral("SET_LOGIN bob"));
  relay.SendMessageToNetwork(QStringLiteral("SET_SHOW Drive"));
  relay.SendMessageToNetwork(QStringLiteral("SET_CURRENT_ITEM x"));
  EXPECT_EQ(relay.LastItemsMessage(), QStringLiteral("SET LOG CURRENTITEMS,second"));
  EXPECT_EQ(relay.LastPresenterMessage(), QStringLiteral("SET_LOGIN bob"));
  EXPECT_EQ(relay.LastShowMessage(), QStringLiteral("SET_SHOW Drive"));
  EXPECT_EQ(relay.CatchUpLines(),
            QStringList({"SET LOG CURRENTITEMS,second", "SET_CURRENT_ITEM x", "SET_LOGIN bob", "SET_SHOW Drive"}));
}

// Each row: the lines passed on, then the lines a copy that grants control gets, which leave it
// with what is on air here.
TEST(RelayOutputLines, CatchUpLeavesTheOtherCopyWithWhatIsOnAirNow) {
  const struct {
    const char* name;
    QStringList passed, catchUp;
  } rows[] = {
      {"items, then a newer current item",
       {"SET LOG CURRENTITEMS,A1,A2", "SET_CURRENT_ITEM A9"},
       {"SET LOG CURRENTITEMS,A1,A2", "SET_CURRENT_ITEM A9"}},
      {"an items list replaces the single items before it",
       {"SET_CURRENT_ITEM A9", "SET_NEXT_ITEM B9", "CLEAR_NEXT_ITEMS", "SET LOG CURRENTITEMS,A1,A2"},
       {"SET LOG CURRENTITEMS,A1,A2"}},
      {"the latest of each slot, in the order they came",
       {"SET_NEXT_ITEM B1", "SET_COMINGSOON_ITEM C1", "SET_CURRENT_ITEM A1", "SET_NEXT_ITEM B2",
        "CLEAR_COMINGSOON_ITEM", "SET_CURRENT_ITEM A2"},
       {"SET_NEXT_ITEM B2", "CLEAR_COMINGSOON_ITEM", "SET_CURRENT_ITEM A2"}},
      {"emptying the next items drops the next item before it, not after",
       {"SET_NEXT_ITEM B1", "CLEAR_NEXT_ITEMS", "SET_NEXT_ITEM B2"},
       {"CLEAR_NEXT_ITEMS", "SET_NEXT_ITEM B2"}},
      {"presenter and show last; events and history not at all",
       {"SET_SHOW Drive", "SET_PRESENTER amy", "UPDATE", "SOCIAL Ref=x", "SET_PREVIOUS_ITEM P1", "CURRENTITEM_NEAREND",
        "CLEAR_CURRENT_ITEM"},
       {"CLEAR_CURRENT_ITEM", "SET_PRESENTER amy", "SET_SHOW Drive"}},
  };
  for (const auto& row : rows) {
    cKIVRelayOutput relay;
    for (const QString& line : row.passed) relay.SendMessageToNetwork(line);
    EXPECT_EQ(relay.CatchUpLines(), row.catchUp) << row.name;
  }
}

TEST(RelayOutputStatus, TextsColoursAndInformation) {
  cKIVRelayOutput relay;
  EXPECT_EQ(relay.Status(), 0);
  EXPECT_EQ(relay.outputType(), 9);
  EXPECT_EQ(relay.GetShortTypeDescription(), QStringLiteral("OlvaneKIV"));
  relay.setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  EXPECT_EQ(relay.SimpleTextFormat(), QString());
  // Each status is reached through the class's own steps where it has one.
  qint32 colour = 0;
  EXPECT_EQ(relay.GetStatusString(colour), QStringLiteral("Off"));
  EXPECT_EQ(colour, 65535);
  EXPECT_FALSE(relay.PrepareOutput(nullptr, 1));
  EXPECT_EQ(relay.GetStatusString(colour), QStringLiteral("OK"));
  EXPECT_EQ(colour, 16777215);
  EXPECT_TRUE(relay.UpdateOutput(nullptr, 1));
  EXPECT_TRUE(relay.FinishOutput(nullptr, 1));

  EXPECT_EQ(relay.GetInformationString(), QStringLiteral("(127.0.0.1:2)"));
  relay.KIVAddress = QStringLiteral(" studio-b ");
  relay.KIVPort = 7;
  EXPECT_EQ(relay.GetInformationString(), QStringLiteral("( studio-b :7)"));
  EXPECT_EQ(relay.TcpPort(), 6907);
  relay.KIVAddress = QStringLiteral("   ");
  EXPECT_EQ(relay.GetInformationString(), QString());
}

class RelayOutputSettings : public ::testing::Test {
 protected:
  RelayOutputSettings() {
    setProfileName(QStringLiteral("Profile1"));
    setServicesKey(CurrentServicesKey(QStringLiteral("Profile1")));
  }
  test::ScopedMachineRoot root;
};

TEST_F(RelayOutputSettings, ValuesRoundTripAndTheOutputNumberNamesTheClient) {
  const QString host = SystemInfo::ComputerName();
  cKIVRelayOutput saved;
  EXPECT_EQ(saved.ClientName(), QStringLiteral("KIV4.OP1.") + host);
  saved.KIVAddress = QStringLiteral("backup-pc");
  saved.KIVPort = 12;
  saved.SaveSettings(3, 2);
  const QString key = OutputRegistryKey(3, outputtype::KIVRelay, 2);
  EXPECT_EQ(key, QStringLiteral("Software\\Kestrune\\Olvane KIV v4\\Profiles\\Profile1\\Service3\\KIVRelay\\Output2"));
  EXPECT_EQ(Registry::instance().value(RegRoot::LocalMachine, key, "KIVAddress")->text, QStringLiteral("backup-pc"));
  EXPECT_EQ(Registry::instance().value(RegRoot::LocalMachine, key, "KIVPort")->dword, 12u);
  EXPECT_EQ(Registry::instance().valueNames(RegRoot::LocalMachine, key).size(), 2);

  cKIVRelayOutput read;
  EXPECT_TRUE(read.ReadSettings(3, 2));
  EXPECT_EQ(read.KIVAddress, QStringLiteral("backup-pc"));
  EXPECT_EQ(read.KIVPort, 12);
  EXPECT_EQ(read.ClientName(), QStringLiteral("KIV4.OP2.") + host);

  cKIVRelayOutput missing;  // nothing stored: the defaults
  missing.KIVAddress = QStringLiteral("changed");
  EXPECT_TRUE(missing.ReadSettings(3, 5));
  EXPECT_EQ(missing.KIVAddress, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(missing.KIVPort, 2);
}

TEST_F(RelayOutputSettings, RegisteredWithTheFactoryAndTheDialogTable) {
  registerBroadcastOutputs();
  iKIVOutputPtr made = outputfactory::createOutput(QStringLiteral("KIVRelay"));
  ASSERT_TRUE(std::dynamic_pointer_cast<cKIVRelayOutput>(made));
  EXPECT_TRUE(dynamic_cast<iKIVRelayOutput*>(made.get()));
  EXPECT_TRUE(outputdialogs::hasOutputDialog(outputtype::KIVRelay));
}

// The other copy's control server on a port of its own, recording what reaches its window.
class RelayLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listen(0));
    port = server.boundPort();
    QObject::connect(&server, &uNetControlServer::ControllerLoggedOn, [this](const ControllerClient& c) {
      logons << c.Name;
      server.SendToController(QStringLiteral("GET_INFORMATION"));  // as the service window does
    });
    QObject::connect(&server, &uNetControlServer::ControllerLoggedOff, [this] { ++logoffs; });
    QObject::connect(&server, &uNetControlServer::MessageFromController, [this](const QString& l) { lines << l; });
  }

  std::unique_ptr<cKIVRelayOutput> relay() {
    auto r = std::make_unique<cKIVRelayOutput>();
    r->NetControlClient()->setTimeUnitMs(kUnitMs);
    r->overrideTcpPort(port);
    return r;
  }
  bool waitForLines(int count) {
    return waitFor([&] { return lines.size() >= count; });
  }
  // Takes the port away and gives it back, as a copy of the program that restarts.
  void restartServer() {
    server.StopListening();
    const test::HeldPort held(port);
    server.CloseConnections();
    ASSERT_TRUE(server.Listen(port)) << server.ListenError().toStdString();
  }

  uNetControlServer server;
  quint16 port = 0;
  QStringList logons, lines;
  int logoffs = 0;
};

TEST_F(RelayLink, LogsOnAndForwardsEveryLineUnchanged) {
  auto r = relay();
  EXPECT_TRUE(r->StartOutput(nullptr));
  EXPECT_EQ(r->Status(), 1);
  ASSERT_TRUE(waitFor([&] { return r->Status() == 4; }));
  EXPECT_EQ(logons, QStringList{QStringLiteral("KIV4.OP1.") + SystemInfo::ComputerName()});
  const QStringList sent = {
      QStringLiteral("SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"A17\" ItemTitle=\"Caf\u00e9 {22}Song{22}\""),
      QStringLiteral("SET LOG CURRENTITEMS,AppVer=\"4.0\" Reference=\"A17\",AppVer=\"4.0\" Reference=\"A18\""),
      QStringLiteral("  UPDATE  "),
      QStringLiteral("SET_PRESENTER PRESENTER=\"amy\""),
  };
  for (const QString& line : sent) r->SendMessageToNetwork(line);
  ASSERT_TRUE(waitForLines(4));
  EXPECT_EQ(lines, sent);
}

TEST_F(RelayLink, ARestartedCopyGetsTheRememberedLinesAgainInOrder) {
  auto r = relay();
  r->StartOutput(nullptr);
  ASSERT_TRUE(waitFor([&] { return r->Status() == 4; }));
  // Remembered in another order than the one they are sent again in.
  r->SendMessageToNetwork(QStringLiteral("SET_HOUR 7"));
  r->SendMessageToNetwork(QStringLiteral("SET_LOGIN amy"));
  r->SendMessageToNetwork(QStringLiteral("SET LOG CURRENTITEMS,A17"));
  r->SendMessageToNetwork(QStringLiteral("SET_CURRENT_ITEM A18"));  // a newer current item
  ASSERT_TRUE(waitForLines(4));
  lines.clear();

  restartServer();
  ASSERT_TRUE(waitFor([&] { return r->Status() == 5; }));
  qint32 colour = 0;
  EXPECT_EQ(r->GetStatusString(colour), QStringLiteral("Error"));
  EXPECT_EQ(colour, 255);
  EXPECT_FALSE(r->PrepareOutput(nullptr, 0));  // an update shows OK whatever the link does
  EXPECT_EQ(r->Status(), 4);
  ASSERT_TRUE(waitFor([&] { return logons.size() == 2; }));
  ASSERT_TRUE(waitForLines(4));
  pumpEvents(50);
  EXPECT_EQ(lines, (QStringList{QStringLiteral("SET LOG CURRENTITEMS,A17"), QStringLiteral("SET_CURRENT_ITEM A18"),
                                QStringLiteral("SET_LOGIN amy"), QStringLiteral("SET_HOUR 7")}));
  EXPECT_EQ(r->Status(), 4);
}

TEST_F(RelayLink, ACopyThatStartsLateIsCaughtUpWhenItListens) {
  server.StopListening();
  const test::HeldPort held(port);
  auto r = relay();
  r->SendMessageToNetwork(QStringLiteral("SET_SHOW Breakfast"));  // before any link: remembered only
  r->StartOutput(nullptr);
  ASSERT_TRUE(waitFor([&] { return r->Status() == 5; }));
  pumpEvents(8 * kUnitMs);  // a few attempts come to nothing
  ASSERT_TRUE(server.Listen(port)) << server.ListenError().toStdString();
  ASSERT_TRUE(waitForLines(1));
  EXPECT_EQ(lines, QStringList{QStringLiteral("SET_SHOW Breakfast")});
  EXPECT_EQ(r->Status(), 4);
}

TEST_F(RelayLink, RefusedWhileAnotherControlsThenGrantedWhenItLeaves) {
  uNetControlClient studio;
  studio.Connect(QStringLiteral("127.0.0.1"), port, 1, -1, QStringLiteral("Studio A"));
  ASSERT_TRUE(waitFor([&] { return studio.State() == 3; }));
  auto r = relay();
  r->StartOutput(nullptr);
  ASSERT_TRUE(waitFor([&] { return r->Status() == 5; }));
  EXPECT_EQ(r->NetControlClient()->State(), 2);                    // connected, not the controller
  r->SendMessageToNetwork(QStringLiteral("SET_CURRENT_ITEM A9"));  // ignored by the server
  r->SendMessageToNetwork(QStringLiteral("UPDATE"));
  r->SendMessageToNetwork(QStringLiteral("SET_PRESENTER amy"));
  pumpEvents(50);
  EXPECT_TRUE(lines.isEmpty());

  studio.Disconnect();
  ASSERT_TRUE(waitFor([&] { return r->Status() == 4; }));
  ASSERT_TRUE(waitForLines(2));
  pumpEvents(50);
  EXPECT_EQ(lines, (QStringList{QStringLiteral("SET_CURRENT_ITEM A9"), QStringLiteral("SET_PRESENTER amy")}));
}

TEST_F(RelayLink, ControlGrantedWithNothingRememberedSendsNothing) {
  auto r = relay();
  r->StartOutput(nullptr);
  ASSERT_TRUE(waitFor([&] { return r->Status() == 4; }));
  pumpEvents(50);
  EXPECT_TRUE(lines.isEmpty());
}

TEST_F(RelayLink, StopAndReleaseCloseTheLinkForGood) {
  auto r = relay();
  r->StartOutput(nullptr);
  ASSERT_TRUE(waitFor([&] { return r->Status() == 4; }));
  EXPECT_TRUE(r->StopOutput());
  EXPECT_EQ(r->Status(), 5);  // through the client's Disconnected
  ASSERT_TRUE(waitFor([&] { return logoffs == 1; }));
  pumpEvents(10 * kUnitMs);
  EXPECT_EQ(logons.size(), 1);  // no attempt after the stop

  // Started again (an edit), then released while in control.
  r->StartOutput(nullptr);
  ASSERT_TRUE(waitFor([&] { return logons.size() == 2; }));
  QPointer<uNetControlClient> client = r->NetControlClient();
  r.reset();
  EXPECT_TRUE(client.isNull());  // the holder and its client went with the output
  ASSERT_TRUE(waitFor([&] { return logoffs == 2; }));
  EXPECT_EQ(server.connectionCount(), 0);
}

// One grant or refusal counts for each logon: a flood of them neither sends the catch-up lines
// again nor writes a debug line each; and what the relay passes on meanwhile piles up only to a
// bound, where the link is dropped and tried again later.
TEST(RelayFlood, AServerThatFloodsNoticesAndNeverReadsCostsBoundedMemoryAndDebugLines) {
  for (const QString& notice : {QStringLiteral("granted"), QStringLiteral("refused")}) {
    SCOPED_TRACE(notice.toStdString());
    test::DebugCapture debug;
    test::FloodingControlServer server(notice);
    ASSERT_NE(server.port, 0);
    auto r = std::make_unique<cKIVRelayOutput>();
    uNetControlClient* client = r->NetControlClient();
    client->setTimeUnitMs(kUnitMs);
    r->overrideTcpPort(server.port);
    int answers = 0, drops = 0;
    QObject::connect(client, &uNetControlClient::ControlGranted, [&] { ++answers; });
    QObject::connect(client, &uNetControlClient::ControlRefused, [&] { ++answers; });
    QObject::connect(client, &uNetControlClient::Disconnected, [&] { ++drops; });
    const QString items = QStringLiteral("SET LOG CURRENTITEMS,A17");
    r->SendMessageToNetwork(items);
    r->SendMessageToNetwork(QStringLiteral("SET_PRESENTER amy"));
    QElapsedTimer since;
    since.start();
    r->StartOutput(nullptr);
    ASSERT_TRUE(waitFor([&] { return answers >= 1; }));

    // The flood goes on; a long line relayed now and then is never read.
    const QString line = QStringLiteral("SET_CURRENT_ITEM ") + QString(60000, u'x');
    ASSERT_TRUE(waitFor([&] {
      if (drops == 0) r->SendMessageToNetwork(line);
      return drops >= 1;
    })) << "what the server does not read piles up without end";
    ASSERT_TRUE(waitFor([&] { return server.accepted() >= 2 && answers >= 2; })) << "tried again";
    r->StopOutput();

    // A refused relay asks again every retry interval (5 "seconds"); nothing else counts.
    const qint64 logons = server.accepted() + since.elapsed() / (5 * kUnitMs) + 1;
    EXPECT_LE(answers, notice == QLatin1String("granted") ? server.accepted() : logons);
    const QString log = debug.text();
    const qsizetype ignored = log.count(QStringLiteral(" unasked, ignored"));
    EXPECT_GE(ignored, 1);
    EXPECT_LE(ignored, kStrangerDebugLinesPerInterval * (1 + since.elapsed() / kStrangerDebugIntervalMs));
    EXPECT_GE(log.count(QStringLiteral("further ones are held back")), 1);
    // The catch-up lines went once for each grant, after the line itself.
    EXPECT_EQ(log.count(QStringLiteral(") :") + items + QStringLiteral("\r\n")),
              1 + (notice == QLatin1String("granted") ? answers : 0));
  }
}

}  // namespace
