// The DAB output against the real server control on loopback, driven as the service drives it.
#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "common/DebugLog.h"
#include "dablink/DABClient.h"
#include "dablink/HostSettings.h"
#include "outputs/shared/DabOutputTestSupport.h"
#include "outputs/shared/DabStorm.h"
#include "outputs/shared/frmControlHolder.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/EventWait.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

class DABOutputLink : public ::testing::Test {
 protected:
  void SetUp() override {
    service.ServiceName = QStringLiteral("Kestrune FM");
    service.LoggingPath = joinPath(root.path(), "KIVMessages");
    service.SetCurrentItem(makeSong(QStringLiteral("Night Bus"), QStringLiteral("The Rovers")));
    output = outputFor(server);
  }
  void TearDown() override { Clock::release(); }

  // One update of the output, as the service runs it.
  void update() {
    output->PrepareOutput(&service, updatemode::NewInformation);
    output->UpdateOutput(&service, updatemode::NewInformation);
    output->FinishOutput(&service, updatemode::NewInformation);
  }
  QString logFolder(const QString& name) const { return joinPath(service.LoggingPath, name); }
  QString ownLogFolder() const { return logFolder(QStringLiteral("DAB-127.0.0.1_%1_Kestrune FM").arg(server.port())); }
  // The debug log of a fixed day, written from startDebugLog() until debugLogLines().
  void startDebugLog() {
    setDebugMode(-1);
    setDebugPath(debugFolder.path());
    resetDebugLogState();
    Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
  }
  QStringList debugLogLines() {
    setDebugMode(0);
    setDebugPath({});
    resetDebugLogState();
    return fileLines(joinPath(debugFolder.path(), "OlvaneKIV4.20260305.log"));
  }
  // Runs one PrepareOutput and tells whether its wait went on towards its own 3 s limit after
  // `failure` was raised by the client. A wait that ends with its step's failure returns at its
  // next look, which even a busy machine gets to long before 2.5 s.
  template <typename Signal>
  bool prepareLingersAfter(cDABOutput& o, Signal failure) {
    bool preparing = true, lingered = false;
    QObject context;
    QObject::connect(o.Client(), failure, &context,
                     [&] { QTimer::singleShot(2500, &context, [&] { lingered = lingered || preparing; }); });
    o.PrepareOutput(&service, updatemode::NewInformation);
    preparing = false;
    pumpEvents(250);
    return lingered;
  }
  QString todaysLog(const QString& folder) const {
    return joinPath(folder, Clock::now().date().toString("yyyy-MM-dd") + ".log");
  }
  // The log entries of today without their time of day.
  QStringList loggedTexts(const QString& folder) const {
    QStringList texts;
    for (const QString& line : fileLines(todaysLog(folder))) texts << line.mid(9);
    return texts;
  }

  ScopedMachineRoot root;
  QTemporaryDir debugFolder;
  DabServer server;
  DabRecordingCallback callback;
  cKIVService service;
  std::shared_ptr<cDABOutput> output;
};

TEST_F(DABOutputLink, StatusFollowsTheClientThroughAWholeLinkCycle) {
  qint32 colour = 0;
  EXPECT_EQ(output->Status(), 0);
  EXPECT_EQ(output->GetStatusString(colour), "Off");
  EXPECT_EQ(colour, 65535);

  EXPECT_TRUE(output->StartOutput(&callback));
  EXPECT_EQ(output->Status(), 1);
  EXPECT_EQ(output->GetStatusString(colour), "Connecting");
  EXPECT_EQ(colour, 16777215);
  // The Connected event reports and then logs on; the logon's answer reports "OK".
  ASSERT_TRUE(waitFor([&] { return output->Status() == 4; }));
  EXPECT_EQ(callback.reports, QStringList({"Connected/16777215", "OK/16777215"}));
  EXPECT_EQ(server.logins, QStringList({"Kestrune FM|1"}));

  // The server goes away: the output falls back to "Off"; the next update connects and logs on
  // again within its own waits, and sends.
  callback.reports.clear();
  server.server.TerminateConnections();
  ASSERT_TRUE(waitFor([&] { return output->Status() == 0; }));
  EXPECT_EQ(callback.reports.last(), "Off/65535");
  update();
  EXPECT_EQ(output->Status(), 4);
  EXPECT_TRUE(server.waitForText("Night Bus - The Rovers"));

  // Stopping closes the link and forgets the callback: later events report nothing.
  EXPECT_TRUE(output->StopOutput());
  EXPECT_EQ(output->Status(), 0);
  ASSERT_TRUE(waitFor([&] { return server.terminations == 1; }));
  callback.reports.clear();
  output->PrepareOutput(&service, 1);
  EXPECT_EQ(output->Status(), 4);
  EXPECT_TRUE(callback.reports.isEmpty());
}

TEST_F(DABOutputLink, UpdateSendsTheRenderedTextAndLogsItDaily) {
  Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 50)));
  output->setSimpleTextFormat(cDABOutput::kDefaultTemplate);
  const QString expected = RenderFormatText(cDABOutput::kDefaultTemplate, service);
  ASSERT_FALSE(expected.isEmpty());
  output->StartOutput(&callback);
  update();
  ASSERT_TRUE(server.waitForText(expected));

  // A second item replaces the first; a new day starts a new file.
  Clock::setFixed(QDateTime(QDate(2026, 3, 6), QTime(0, 0, 5)));
  service.SetCurrentItem(makeSong(QStringLiteral("Second Song"), QStringLiteral("Another Band")));
  update();
  const QString second = RenderFormatText(cDABOutput::kDefaultTemplate, service);
  ASSERT_TRUE(server.waitForText(second));
  EXPECT_EQ(server.server.ServiceName(1), "Kestrune FM");
  const QString folder = logFolder(QStringLiteral("DAB-127.0.0.1_%1_Kestrune FM").arg(server.port()));
  EXPECT_EQ(loggedTexts(folder), QStringList({second}));
  Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
  EXPECT_EQ(loggedTexts(folder), QStringList({expected}));
}

TEST_F(DABOutputLink, NoCarriageReturnReachesTheLink) {
  output->StartOutput(&callback);
  ASSERT_TRUE(waitFor([&] { return output->Status() == 4; }));
  // The main text loses CR and LF; alternates keep them (a title may hold one, decoded from the
  // controller's "{0D}"), so the client cuts them at the first CR: nothing behind it reaches the
  // server as a command.
  service.SetCurrentItem(makeSong(QStringLiteral("Title\rCLOSE_DLS"), QString()));
  struct Case {
    const char* templ;
    const char* alternates;
    const char* onAir;
  } cases[] = {
      {"Line one\r\nLine two", "", "Line oneLine two"},
      {"<KIV_NOW_ITEMTITLE>", "", "TitleCLOSE_DLS"},
      {"", "Alternate\rCLOSE_DLS", "Alternate"},
      {"", "<KIV_NOW_ITEMTITLE>", "Title"},
  };
  QStringList onAir;
  for (const auto& c : cases) {
    output->setSimpleTextFormat(c.templ);
    output->AlternateStrings = c.alternates;
    update();
    EXPECT_TRUE(server.waitForText(c.onAir)) << c.onAir;
    onAir << c.onAir;
  }
  EXPECT_EQ(server.texts, onAir);
  EXPECT_EQ(server.terminations, 0);
  for (const QString& arrival : server.arrivals) EXPECT_FALSE(arrival.contains("\rCLOSE_DLS")) << arrival.toStdString();
  EXPECT_EQ(output->Status(), 4);
}

TEST_F(DABOutputLink, CutToTheLengthWithTheAppendedCharacters) {
  output->StartOutput(&callback);
  ASSERT_TRUE(waitFor([&] { return output->Status() == 4; }));
  struct Case {
    qint16 max;
    const char* append;
    const char* text;
    const char* logged;  // the printable form of what was handed to the client
    const char* onAir;   // what the server received (up to the first CR)
  } cases[] = {
      {10, "{0D}{0A}", "abcdefghijkl", "abcdefgh{0D}{0A}", "abcdefgh"},
      {10, "{2A}{2A}", "ABCDEFGHIJKL", "ABCDEFGH**", "ABCDEFGH**"},
      {10, "", "0123456789xyz", "0123456789", "0123456789"},
      {0, "!", "the whole text stays", "the whole text stays!", "the whole text stays!"},
      {-5, "", "no limit either", "no limit either", "no limit either"},
      {3, "-----", "dropped", "-----", "-----"},
  };
  QStringList logged;
  for (const auto& c : cases) {
    output->MaxNumberChars = c.max;
    output->AppendCharsFormat = QString::fromUtf8(c.append);
    output->SendDLSText(&service, QString::fromUtf8(c.text));
    EXPECT_TRUE(server.waitForText(QString::fromUtf8(c.onAir))) << c.text;
    logged << QString::fromUtf8(c.logged);
  }
  const QString folder = logFolder(QStringLiteral("DAB-127.0.0.1_%1_Kestrune FM").arg(server.port()));
  EXPECT_EQ(loggedTexts(folder), logged);

  // Under UTF-8 the limit counts the label's bytes: 64 Cyrillic letters fill 128 bytes.
  const int codePage = codepage::current();
  codepage::setCurrent(65001);
  dab::shareHostSettings();
  output->MaxNumberChars = 128;
  output->AppendCharsFormat.clear();
  output->SendDLSText(&service, QString(100, QChar(0x0416)));
  EXPECT_TRUE(server.waitForText(QString(64, QChar(0x0416)))) << server.lastText().size();
  codepage::setCurrent(codePage);
  dab::shareHostSettings();
}

TEST_F(DABOutputLink, LogFoldersStayBelowTheLoggingPath) {
  // Each output logs to a folder of its own, named by server, port and service as they stand;
  // names that would reach outside the log folder are made safe; no log folder, no log.
  struct Case {
    QString serviceName;
    QString loggingPath;
    QString folder;  // below root; empty: nothing logged
  } cases[] = {
      {"Kestrune FM", "KIVMessages", "KIVMessages/DAB-127.0.0.1_%1_Kestrune FM"},
      {"Kestrune Gold", "KIVMessages", "KIVMessages/DAB-127.0.0.1_%1_Kestrune Gold"},
      {"../../escape", "KIVMessages", "KIVMessages/DAB-127.0.0.1_%1_____escape"},
      {"a\\b/c\td", "KIVMessages", "KIVMessages/DAB-127.0.0.1_%1_a_b_c_d"},
      {"Kestrune FM", "", ""},
  };
  for (const auto& c : cases) {
    DabServer own(c.serviceName);
    auto out = outputFor(own, c.serviceName);
    service.LoggingPath = c.loggingPath.isEmpty() ? QString() : joinPath(root.path(), c.loggingPath);
    out->StartOutput(nullptr);
    ASSERT_TRUE(waitFor([&] { return out->Status() == 4; })) << c.serviceName.toStdString();
    out->SendDLSText(&service, QStringLiteral("Logged text"));
    EXPECT_TRUE(own.waitForText("Logged text"));
    if (c.folder.isEmpty()) continue;
    const QString folder = joinPath(root.path(), c.folder.arg(own.port()));
    EXPECT_EQ(loggedTexts(folder), QStringList({"Logged text"})) << folder.toStdString();
  }
  // Everything written lies in the folders above: nothing beside or above KIVMessages.
  QStringList top = QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  top.removeAll("registry");
  top.removeAll("OlvaneKIV4");
  EXPECT_EQ(top, QStringList({"KIVMessages"}));
  EXPECT_EQ(QDir(joinPath(root.path(), "KIVMessages")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 4);
  EXPECT_FALSE(QDir(QStringLiteral("/DAB-127.0.0.1_%1_Kestrune FM").arg(server.port())).exists());
}

TEST_F(DABOutputLink, UpdateWhileConnectingWaitsAndSendsOnlyOnceLoggedOn) {
  // A server that takes the connection but never answers: the waits run out, nothing is sent.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  auto stuck = outputFor(server);
  stuck->ServerPort = silent.serverPort();
  stuck->setPhaseWaitMs(150);
  stuck->StartOutput(&callback);
  EXPECT_EQ(stuck->Status(), 1);
  stuck->PrepareOutput(&service, 1);
  EXPECT_EQ(stuck->Status(), 1);
  EXPECT_FALSE(stuck->UpdateOutput(&service, 1));
  EXPECT_TRUE(server.texts.isEmpty());

  // An answering server: the update that finds the client connecting sends in the same update.
  output->StartOutput(&callback);
  ASSERT_EQ(output->Status(), 1);
  update();
  EXPECT_EQ(output->Status(), 4);
  EXPECT_TRUE(server.waitForText("Night Bus - The Rovers"));

  // No server name: nothing to connect to, the client refuses each attempt and stays "Off".
  auto nowhere = outputFor(server);
  nowhere->ServerName.clear();
  EXPECT_TRUE(nowhere->StartOutput(&callback));  // closed and bound to no server: "Already Connected"
  nowhere->PrepareOutput(&service, 1);
  EXPECT_EQ(nowhere->Status(), 0);
}

TEST_F(DABOutputLink, TraceOfOneUpdateCycle) {
  startDebugLog();
  output->StartOutput(&callback);
  update();
  output->StopOutput();
  output->UpdateOutput(&service, 1);

  QStringList trace;
  for (const QString& line : debugLogLines()) {
    const QString rest = line.mid(11);  // after "hh:nn:ss.cc"
    const qsizetype blanks = rest.size() - QString(rest).remove(QRegularExpression("^ +")).size();
    trace << QString::number((blanks - 1) / 4) + " " + rest.mid(blanks);
  }
  // Whether the logon is seen under way before the server's answer depends on how busy the machine
  // is: the line may stand before "logged on" or not at all.
  trace.removeAll(QStringLiteral("1 Connection is logging on"));
  const QString folder = QStringLiteral("%1/DAB-127.0.0.1_%2_Kestrune FM").arg(service.LoggingPath).arg(server.port());
  EXPECT_EQ(trace, QStringList({
                       "0 Started DAB.StartOutput",
                       "1 Started DAB.ConnectToMuxgate",
                       "2 Connected OK",
                       "1 Finished DAB.ConnectToMuxgate",
                       "0 Finished DAB.StartOutput",
                       "0 Started DAB.PrepareOutput",
                       "1 Connection is connecting",
                       "1 Started DAB.LoginToMuxgate",
                       "1 Finised DAB.LoginToMuxgate",
                       "1 Connection is logged on",
                       "0 Finished DAB.PrepareOutput",
                       "0 Started DAB.UpdateOutput",
                       "1 Start cDABOutput:SendDLSText",
                       "2 Checking Log File Path " + folder,
                       "2 Sending DLS 'Night Bus - The Rovers'",
                       "2 Finished DLS send",
                       "1 Finish cDABOutput:SendDLSText",
                       "0 Finished DAB.UpdateOutput",
                       "0 Started DAB.FinishOutput",
                       "0 Finished DAB.FinishOutput",
                       "0 Started DAB.StopOutput",
                       "1 Closing Connection to 127.0.0.1",
                       "0 Finished DAB.StopOutput",
                       "0 Started DAB.UpdateOutput",
                       "0 Exit as not logged on",
                   }));
}

TEST_F(DABOutputLink, RefusedLogonShowsErrorAndNothingIsLoggedAsSent) {
  auto refused = outputFor(server, QStringLiteral("Kestrune FM"), QStringLiteral("not-the-password"));
  startDebugLog();
  refused->StartOutput(&callback);
  EXPECT_FALSE(prepareLingersAfter(*refused, &DABClient::LoginFailure));
  refused->UpdateOutput(&service, updatemode::NewInformation);
  refused->FinishOutput(&service, updatemode::NewInformation);
  ASSERT_TRUE(waitFor([&] { return refused->Client()->State() == DABClosed; }));  // the server closes
  const QStringList debug = debugLogLines();

  qint32 colour = 0;
  EXPECT_EQ(refused->GetStatusString(colour), QStringLiteral("Error"));
  EXPECT_EQ(colour, 255);
  EXPECT_FALSE(callback.reports.contains(QStringLiteral("OK/16777215"))) << callback.reports.join(", ").toStdString();
  EXPECT_EQ(server.logins, QStringList({"Kestrune FM|0"}));
  EXPECT_TRUE(server.arrivals.filter("SET_DLS").isEmpty());
  EXPECT_FALSE(QDir(ownLogFolder()).exists());
  EXPECT_EQ(debug.filter("refused the logon of service Kestrune FM").size(), 1) << debug.join("\n").toStdString();
  EXPECT_TRUE(debug.filter("Connection is logged on").isEmpty());
  EXPECT_TRUE(debug.filter("Sending DLS").isEmpty());

  // The right password: the next update logs on, sends and logs the text.
  refused->ServicePassword = QStringLiteral("secret");
  refused->PrepareOutput(&service, updatemode::NewInformation);
  refused->UpdateOutput(&service, updatemode::NewInformation);
  EXPECT_EQ(refused->Status(), 4);
  EXPECT_TRUE(server.waitForText("Night Bus - The Rovers"));
  EXPECT_EQ(loggedTexts(ownLogFolder()), QStringList({"Night Bus - The Rovers"}));
}

// The refusal is put right at the server (the password there changed to the output's): the
// output's own refresh logs on again and the text on air goes out, with no update in between.
TEST_F(DABOutputLink, ARefusedLogonPutRightAtTheServerPutsTheTextOnAirWithoutWaitingForTheNextItem) {
  auto refused = outputFor(server, QStringLiteral("Kestrune FM"), QStringLiteral("new-password"));
  refused->Client()->setTimeUnitMs(20);  // the text refresh, and with it the new attempt, every 300 ms
  refused->StartOutput(&callback);
  refused->PrepareOutput(&service, updatemode::NewInformation);
  refused->UpdateOutput(&service, updatemode::NewInformation);
  refused->FinishOutput(&service, updatemode::NewInformation);
  ASSERT_TRUE(waitFor([&] { return server.logins.size() >= 2; }));  // refused, and tried again
  EXPECT_FALSE(server.logins.contains(QStringLiteral("Kestrune FM|1")));
  EXPECT_TRUE(server.arrivals.filter("SET_DLS").isEmpty());
  EXPECT_FALSE(QDir(ownLogFolder()).exists());

  ASSERT_TRUE(server.server.ChangeServicePassword(QStringLiteral("Kestrune FM"), QStringLiteral("new-password"),
                                                  QStringLiteral("new-password")));
  EXPECT_TRUE(server.waitForText(QStringLiteral("Night Bus - The Rovers")));
  EXPECT_EQ(refused->Status(), 4);
  EXPECT_EQ(server.logins.last(), QStringLiteral("Kestrune FM|1"));
  EXPECT_EQ(loggedTexts(ownLogFolder()), QStringList({"Night Bus - The Rovers"}));
}

// The controller logs off while the server refuses the output's logon: the text passed on from
// another copy reaches neither the server nor the daily log, and is not traced as sent; it is the
// text on air, which goes out once the logon is put right.
TEST_F(DABOutputLink, ATextPassedOnWhileTheLogonIsRefusedIsSentAndLoggedOnlyOnceLoggedOn) {
  auto refused = outputFor(server, QStringLiteral("Kestrune FM"), QStringLiteral("new-password"));
  refused->Client()->setTimeUnitMs(20);
  refused->ListenServiceName = QStringLiteral("Relay In");
  refused->ListenServicePassword = QStringLiteral("relay-pw");
  refused->overrideListenPort(0);
  startDebugLog();
  refused->StartOutput(&callback);
  ASSERT_TRUE(waitFor([&] { return server.logins.contains(QStringLiteral("Kestrune FM|0")); }));

  DABClient other;
  QObject::connect(&other, &DABClient::Connected, [&] { other.ServiceLogin("Relay In", "relay-pw"); });
  ASSERT_EQ(other.Connect("127.0.0.1", refused->ListeningServer()->boundPort()), DABRSuccess);
  ASSERT_TRUE(waitFor([&] { return other.State() == DABLoggedOn; }));
  other.SetDLS(QStringLiteral("From the studio upstairs"));
  ASSERT_TRUE(waitFor([&] { return refused->ReceivedText() == "From the studio upstairs"; }));
  ASSERT_NE(refused->Client()->State(), DABLoggedOn);
  refused->ControllerDisconnected(&service);
  EXPECT_TRUE(server.arrivals.filter("SET_DLS").isEmpty());
  EXPECT_FALSE(QDir(ownLogFolder()).exists());

  ASSERT_TRUE(server.server.ChangeServicePassword(QStringLiteral("Kestrune FM"), QStringLiteral("new-password"),
                                                  QStringLiteral("new-password")));
  EXPECT_TRUE(server.waitForText(QStringLiteral("From the studio upstairs")));
  const QStringList debug = debugLogLines();
  EXPECT_EQ(loggedTexts(ownLogFolder()), QStringList({"From the studio upstairs"}));
  EXPECT_EQ(debug.filter("Sending DLS").size(), 1) << debug.join("\n").toStdString();
  EXPECT_EQ(server.arrivals.filter("SET_DLS From the studio upstairs").size(), 1);
}

TEST_F(DABOutputLink, ServerThatIsDownCostsNoWaitAndItsReturnIsNoticedByTheRefresh) {
  output->Client()->setTimeUnitMs(20);  // the text refresh, and with it the reconnection, every 300 ms
  output->StartOutput(&callback);
  update();
  ASSERT_TRUE(server.waitForText("Night Bus - The Rovers"));
  const QString folder = ownLogFolder();
  const quint16 port = server.port();
  server.server.EndListen();
  server.server.TerminateConnections();
  ASSERT_TRUE(waitFor([&] { return output->Client()->State() == DABClosed; }));

  // Each update finds the connection refused at once and goes on without waiting. The item
  // changes meanwhile.
  service.SetCurrentItem(makeSong(QStringLiteral("Morning"), QStringLiteral("The Larks")));
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(prepareLingersAfter(*output, &DABClient::Closed)) << i;
    output->UpdateOutput(&service, updatemode::NewInformation);
  }
  // Off, once the attempt that the output's own refresh may have under way has failed too.
  EXPECT_TRUE(waitFor([&] { return output->Status() == 0; }));
  EXPECT_EQ(loggedTexts(folder), QStringList({"Night Bus - The Rovers"}));

  // The server returns: the output's own refresh connects and logs on, and what is on air now
  // goes out, with no update in between; the text from before the outage never comes back.
  server.arrivals.clear();
  server.server.setListenPort(port);
  ASSERT_TRUE(server.server.Listen());
  ASSERT_TRUE(waitFor([&] { return !server.arrivals.filter("SET_DLS Morning - The Larks").isEmpty(); }))
      << server.arrivals.join(", ").toStdString();
  EXPECT_EQ(output->Status(), 4);
  EXPECT_EQ(server.logins, QStringList({"Kestrune FM|1", "Kestrune FM|1"}));
  // Several refresh periods: the client's refresh repeats the new text only.
  const int refreshes = 3;
  ASSERT_TRUE(waitFor([&] { return server.arrivals.filter("SET_DLS Morning - The Larks").size() > refreshes; }));
  EXPECT_TRUE(server.arrivals.filter("Night Bus").isEmpty()) << server.arrivals.join(", ").toStdString();
  EXPECT_EQ(loggedTexts(folder), QStringList({"Night Bus - The Rovers", "Morning - The Larks"}));

  // Stopped, it leaves a server that goes away alone.
  output->StopOutput();
  server.server.EndListen();
  server.server.TerminateConnections();
  pumpEvents(700);
  EXPECT_EQ(output->Client()->State(), DABClosed);
  EXPECT_EQ(server.logins.size(), 2);
}

TEST_F(DABOutputLink, ListeningServiceTextGoesOutAtTheControllerLogoff) {
  output->ListenServiceName = QStringLiteral("Relay In");
  output->ListenServicePassword = QStringLiteral("relay-pw");
  output->overrideListenPort(0);
  output->StartOutput(&callback);
  ASSERT_TRUE(waitFor([&] { return output->Status() == 4; }));
  ASSERT_TRUE(output->ListeningServer()->isListening());

  // Another copy's DAB client logs on to the listening service and sets a text.
  DABClient other;
  QObject::connect(&other, &DABClient::Connected, [&] { other.ServiceLogin("Relay In", "relay-pw"); });
  ASSERT_EQ(other.Connect("127.0.0.1", output->ListeningServer()->boundPort()), DABRSuccess);
  ASSERT_TRUE(waitFor([&] { return other.State() == DABLoggedOn; }));
  other.SetDLS(QStringLiteral("From the studio upstairs"));
  ASSERT_TRUE(waitFor([&] { return output->ReceivedText() == "From the studio upstairs"; }));
  EXPECT_TRUE(server.texts.isEmpty());  // kept, not sent

  output->ControllerDisconnected(&service);
  EXPECT_TRUE(server.waitForText("From the studio upstairs"));

  // A logon empties it: the next logoff sends nothing until a new text arrives.
  output->ControllerConnected(&service);
  EXPECT_EQ(output->ReceivedText(), "");
  output->ControllerDisconnected(&service);
  other.SetDLS(QStringLiteral("Second relay text"));
  ASSERT_TRUE(waitFor([&] { return output->ReceivedText() == "Second relay text"; }));
  output->ControllerDisconnected(&service);
  EXPECT_TRUE(server.waitForText("Second relay text"));
  EXPECT_EQ(server.texts, QStringList({"From the studio upstairs", "Second relay text"}));

  // Stopping ends the listening service and its clients.
  output->StopOutput();
  EXPECT_FALSE(output->ListeningServer()->isListening());
  EXPECT_EQ(output->ListeningServer()->ServiceCount(), 0);
  EXPECT_TRUE(waitFor([&] { return other.State() == DABClosed; }));
}

// The listening service lets slow clients at one address log on through a storm from another, at
// their first attempt, while the output goes on with its own link. It has one service of its own;
// the test gives it nine more, so that several logons can run at once.
TEST_F(DABOutputLink, ListeningServiceLetsSlowClientsThroughAStormFromAnotherAddress) {
  output->ListenServiceName = QStringLiteral("Relay In");
  output->ListenServicePassword = QStringLiteral("relay-pw");
  output->overrideListenPort(0);
  output->StartOutput(&callback);
  ASSERT_TRUE(waitFor([&] { return output->Status() == 4; }));
  Muxgate& listening = *output->ListeningServer();
  ASSERT_TRUE(listening.isListening());
  QList<QPair<QString, QString>> services{{QStringLiteral("Relay In"), QStringLiteral("relay-pw")}};
  for (int i = 2; i <= 10; ++i) {
    services.append({QStringLiteral("Relay In %1").arg(i), QStringLiteral("relay-pw%1").arg(i)});
    ASSERT_TRUE(listening.AddService(services.last().first, services.last().second, QString()));
  }
  expectSlowLogonsThroughStorms(listening, services);
  update();
  EXPECT_TRUE(server.waitForText("Night Bus - The Rovers"));
}

TEST_F(DABOutputLink, WithoutListeningServiceNothingListensAndTheLogoffSendsNothing) {
  output->StartOutput(&callback);
  ASSERT_TRUE(waitFor([&] { return output->Status() == 4; }));
  EXPECT_FALSE(output->ListeningServer()->isListening());
  EXPECT_EQ(output->ListeningServer()->ServiceCount(), 0);
  output->ControllerDisconnected(&service);
  pumpEvents(100);
  EXPECT_TRUE(server.arrivals.filter("SET_DLS").isEmpty());
}

TEST_F(DABOutputLink, TakenListeningPortCostsOnlyTheListeningService) {
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
  output->ListenServiceName = QStringLiteral("Relay In");
  output->ListenServerPort = taken.serverPort();
  EXPECT_TRUE(output->StartOutput(&callback));
  EXPECT_FALSE(output->ListeningServer()->isListening());
  // The service's next output starts as usual.
  DabServer second(QStringLiteral("Kestrune Gold"));
  auto next = outputFor(second, QStringLiteral("Kestrune Gold"));
  service.AddDABOutput(output);
  service.AddDABOutput(next);
  EXPECT_TRUE(next->StartOutput(&callback));
  service.UpdateOutputs(updatemode::NewInformation);
  EXPECT_TRUE(server.waitForText("Night Bus - The Rovers"));
  EXPECT_TRUE(second.waitForText("Night Bus - The Rovers"));
}

TEST_F(DABOutputLink, EachOutputHasItsOwnHolderAndReleasingItClosesEverything) {
  auto second = outputFor(server);
  EXPECT_NE(output->Client(), second->Client());
  EXPECT_NE(output->ListeningServer(), second->ListeningServer());
  output->ListenServiceName = QStringLiteral("Relay In");
  output->overrideListenPort(0);
  output->StartOutput(&callback);
  ASSERT_TRUE(waitFor([&] { return output->Status() == 4; }));
  QPointer<DABClient> client = output->Client();
  QPointer<Muxgate> listening = output->ListeningServer();
  QPointer<QObject> holder = client->parent();
  ASSERT_TRUE(qobject_cast<frmControlHolder*>(holder.data()));
  const quint16 listenPort = listening->boundPort();

  output.reset();
  EXPECT_TRUE(client.isNull());
  EXPECT_TRUE(listening.isNull());
  EXPECT_TRUE(holder.isNull());
  EXPECT_TRUE(waitFor([&] { return server.terminations == 1; }));
  EXPECT_TRUE(callback.reports.size() == 2);  // no report from the release
  QTcpServer reuse;
  EXPECT_TRUE(reuse.listen(QHostAddress::Any, listenPort));
}

TEST_F(DABOutputLink, OutputReleasedFromItsOwnStatusReport) {
  // The window may drop the output while the output reports (a service closed from a report).
  DabRecordingCallback dropping;
  std::shared_ptr<cDABOutput> held = output;
  QPointer<DABClient> client = output->Client();
  dropping.onReport = [&](iKIVOutput*) { held.reset(); };
  output->StartOutput(&dropping);
  output.reset();
  ASSERT_TRUE(waitFor([&] { return client.isNull(); }));
  EXPECT_EQ(dropping.reports.size(), 1);
}

TEST_F(DABOutputLink, ServiceDrivesItsDabOutputs) {
  auto second = outputFor(server);
  second->ServiceName = QStringLiteral("Other");
  service.AddDABOutput(output);
  service.AddDABOutput(second);
  output->StartOutput(&callback);
  second->StartOutput(&callback);
  service.UpdateOutputs(updatemode::NewInformation);
  EXPECT_TRUE(server.waitForText("Night Bus - The Rovers"));
  // The second output's logon is refused (no such service) and sets nothing.
  EXPECT_TRUE(waitFor([&] { return second->Status() == 5; }));
  EXPECT_EQ(server.texts, QStringList({"Night Bus - The Rovers"}));
  service.RemoveDABOutput(1);
  EXPECT_EQ(output->Status(), 0);
}

TEST_F(DABOutputLink, InformationString) {
  struct Case {
    const char* server;
    const char* service;
    const char* expected;
  } cases[] = {
      {"dab.example", "Kestrune FM", "Kestrune FM (dab.example)"}, {"", "Kestrune FM", "Kestrune FM"}, {"", "", ""}};
  for (const auto& c : cases) {
    cDABOutput o;
    o.ServerName = c.server;
    o.ServiceName = c.service;
    EXPECT_EQ(o.GetInformationString(), c.expected);
  }
  EXPECT_EQ(output->GetShortTypeDescription(), "DAB");
  EXPECT_EQ(output->outputType(), 1);
}

}  // namespace
