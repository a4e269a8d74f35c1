// The client control against a fake server on loopback that records every line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LinkTestSupport.h"
#include "dablink/DABClient.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");

// A client whose "second" lasts 50 ms, with the keep-alive, the refresh and the time-out out of
// the way unless a test sets them (a loaded machine may take long to answer).
struct ClientFixture : ::testing::Test {
  FakeServer server;
  DABClient client;
  ClientEvents events{client};

  void SetUp() override {
    client.setTimeUnitMs(50);
    client.setPollInterval(60);
    client.setMsgPollInterval(60);
    client.setTimeOut(300);
  }
  // Connects with the fake server answering the greeting and the version, and clears the record.
  void connectLink() {
    server.respond = [](FakeServer& s, const QString& line) {
      if (line == QLatin1String("RS_DLS_CLIENT")) s.reply("RS_DLS_SERVER");
      if (line.startsWith(QLatin1String("RS_DLS_VERSION"))) s.reply("OK");
    };
    ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
    ASSERT_TRUE(events.waitFor(QStringLiteral("Connected")));
    server.respond = nullptr;
    server.lines.clear();
    events.clear();
  }
  // connectLink() for a client with a short time-out, which a slow connect may run into: tried
  // again until a connect beats it.
  void connectLinkBeforeTheTimeOut() {
    server.respond = FakeServer::wellBehaved;
    ASSERT_TRUE(eventually("a connect within the time-out", [&] {
      if (client.State() == DABConnected) return true;
      if (client.State() == DABClosed) client.Connect(kLocal, server.port());
      return false;
    }));
    server.respond = nullptr;
    server.lines.clear();
    events.clear();
  }
  void loginLink() {
    connectLink();
    client.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret"));
    ASSERT_TRUE(server.waitForLines(2));
    server.reply("OK");
    ASSERT_TRUE(events.waitFor(QStringLiteral("LoginSuccess")));
    server.lines.clear();
    events.clear();
  }
};

}  // namespace

TEST_F(ClientFixture, WholeLinkSendsEachLineAndRaisesEachEventInOrder) {
  server.respond = FakeServer::wellBehaved;
  EXPECT_EQ(client.State(), DABClosed);
  ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
  EXPECT_EQ(client.State(), DABConnecting);
  ASSERT_TRUE(events.waitFor(QStringLiteral("Connected")));
  EXPECT_EQ(server.lines, QStringList({"RS_DLS_CLIENT", "RS_DLS_VERSION 1"}));
  EXPECT_EQ(events.events, QStringList({"VersionSuccess(1)", "Connected"}));
  EXPECT_EQ(events.states, QList<DABStatus>({DABConnecting, DABConnected}));
  EXPECT_EQ(client.ServerVersion(), "1");
  EXPECT_EQ(client.ServerAddress(), kLocal);
  EXPECT_EQ(client.ServerAddressIP(), kLocal);
  EXPECT_EQ(client.ServerPort(), server.port());

  // The logon goes out as one piece of two lines.
  server.reads.clear();
  client.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret"));
  EXPECT_EQ(client.State(), DABLoggingOn);
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoginSuccess")));
  ASSERT_FALSE(server.reads.isEmpty());
  EXPECT_EQ(server.reads.first(), QByteArray("SERVICE Radio One\rPASSWORD secret\r"));
  EXPECT_EQ(client.State(), DABLoggedOn);
  EXPECT_EQ(client.ServerVersion(), "");

  client.SetDLS(QStringLiteral("Now playing: Song"));
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLSSuccess")));
  client.ClearDLS();
  ASSERT_TRUE(events.waitFor(QStringLiteral("ClearDLSSuccess")));

  EXPECT_EQ(client.CloseConnection(), DABRSuccess);
  EXPECT_EQ(client.State(), DABClosed);
  EXPECT_EQ(client.ServerAddress(), "");
  EXPECT_EQ(client.ServerPort(), server.port());
  ASSERT_TRUE(server.waitForLines(7));
  EXPECT_EQ(server.lines.mid(2), QStringList({"SERVICE Radio One", "PASSWORD secret", "SET_DLS Now playing: Song",
                                              "CLEAR_DLS", "CLOSE_DLS"}));
  // The server's "OK" and its close after CLOSE_DLS reach no event: a local close is silent.
  pump(150);
  EXPECT_EQ(events.events, QStringList({"VersionSuccess(1)", "Connected", "LoginSuccess", "SetDLSSuccess",
                                        "ClearDLSSuccess", "Closed"}));
}

TEST_F(ClientFixture, RefreshesTheTextAndKeepsAliveOnlyWhileNothingIsPending) {
  loginLink();
  client.setTimeUnitMs(20);
  client.setPollInterval(5);     // 100 ms
  client.setMsgPollInterval(3);  // 60 ms
  server.respond = FakeServer::wellBehaved;
  client.SetDLS(QStringLiteral("Hello"));
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLSSuccess")));
  ASSERT_TRUE(
      waitFor([&] { return server.lines.count("SET_DLS Hello") >= 5 && server.lines.count("RS_DLS_CLIENT") >= 3; }));
  // Refreshes answered "OK" raise nothing.
  EXPECT_EQ(events.events, QStringList({"SetDLSSuccess"}));

  // An unanswered refresh keeps the keep-alive silent.
  server.respond = nullptr;
  server.lines.clear();
  ASSERT_TRUE(waitFor([&] { return server.lines.contains("SET_DLS Hello"); }));
  pump(20);
  const int greetings = server.lines.count("RS_DLS_CLIENT");
  pump(300);
  EXPECT_EQ(server.lines.count("RS_DLS_CLIENT"), greetings);

  // One "OK" settles the refresh silently and the clear; the clear stops the refresh.
  client.ClearDLS();
  ASSERT_TRUE(waitFor([&] { return server.lines.contains("CLEAR_DLS"); }));
  server.reply("OK");
  ASSERT_TRUE(events.waitFor(QStringLiteral("ClearDLSSuccess")));
  EXPECT_EQ(events.events, QStringList({"SetDLSSuccess", "ClearDLSSuccess"}));
  server.respond = FakeServer::wellBehaved;
  // Nothing pending: keep-alive again; meanwhile several refresh periods have passed without one.
  const int refreshes = server.lines.count("SET_DLS Hello");
  ASSERT_TRUE(eventually("two keep-alives after the clear",
                         [&] { return server.lines.count("RS_DLS_CLIENT") >= greetings + 2; }));
  EXPECT_EQ(server.lines.count("SET_DLS Hello"), refreshes);
}

TEST_F(ClientFixture, RefreshTicksWhileTheSocketIsNotConnectedLeaveNoMark) {
  FakeServer slow(0);
  slow.respond = FakeServer::wellBehaved;
  client.setTimeOut(300);  // 15 s: the handshake below takes about a second
  QObject::connect(&client, &DABClient::Connected,
                   [&] { client.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret")); });
  ASSERT_EQ(client.Connect(kLocal, slow.port()), DABRSuccess);
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoginSuccess")));
  client.setMsgPollInterval(1);  // 50 ms
  client.SetDLS(QStringLiteral("On air"));
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLSSuccess")));

  // The link drops; the next connection hangs in its TCP handshake while the refresh ticks.
  slow.dropClient();
  ASSERT_TRUE(events.waitFor(QStringLiteral("Closed")));
  slow.pauseAccepting();
  QTcpSocket filler;
  filler.connectToHost(kLocal, slow.port());
  ASSERT_TRUE(waitFor([&] { return filler.state() == QAbstractSocket::ConnectedState; }));
  ASSERT_EQ(client.Connect(kLocal, slow.port()), DABRSuccess);
  pump(400);
  ASSERT_EQ(client.State(), DABConnecting);
  client.setTimeUnitMs(1000);  // no refresh from here on: only a mark left by those ticks could
  slow.resumeAccepting();      // swallow the result of the text below
  events.clear();
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoginSuccess"), 10000));
  client.SetDLS(QStringLiteral("Next"));
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLSSuccess")));
  EXPECT_EQ(events.events, QStringList({"VersionSuccess(1)", "Connected", "LoginSuccess", "SetDLSSuccess"}));
}

TEST_F(ClientFixture, ConnectFailsAfterTimeOutAndTheNextConnectSucceeds) {
  client.setTimeOut(2);  // 100 ms
  // No greeting at all, then a greeting but no answer to the version.
  for (bool greet : {false, true}) {
    SCOPED_TRACE(greet);
    events.clear();
    server.lines.clear();
    server.respond = [greet](FakeServer& s, const QString& line) {
      if (greet && line == QLatin1String("RS_DLS_CLIENT")) s.reply("RS_DLS_SERVER");
    };
    ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
    ASSERT_TRUE(events.waitFor(QStringLiteral("ConnectFailure")));
    EXPECT_EQ(events.events, QStringList({"ConnectFailure"}));
    EXPECT_EQ(events.states, QList<DABStatus>({DABClosed}));
    EXPECT_EQ(server.lines.size(), greet ? 2 : 1);
  }
  events.clear();
  server.respond = FakeServer::wellBehaved;
  client.setTimeOut(300);
  ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
  ASSERT_TRUE(events.waitFor(QStringLiteral("Connected")));
  EXPECT_EQ(client.State(), DABConnected);
}

TEST_F(ClientFixture, RefusedConnectionEndsWithClosed) {
  const test::ClosedPort nobody;
  ASSERT_EQ(client.Connect(kLocal, nobody.port()), DABRSuccess);
  ASSERT_TRUE(events.waitFor(QStringLiteral("Closed")));
  EXPECT_EQ(events.events, QStringList({"Closed"}));
  EXPECT_EQ(client.State(), DABClosed);
}

TEST_F(ClientFixture, LogonFromConnectedHandlerIsSettledByItsOwnAnswer) {
  QObject::connect(&client, &DABClient::Connected,
                   [&] { client.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("wrong")); });
  // The logon goes out after the version's "OK": that "OK" cannot answer it. The server's refusal
  // does, and its close then ends the link.
  server.respond = [](FakeServer& s, const QString& line) {
    FakeServer::wellBehaved(s, line.startsWith(QLatin1String("PASSWORD")) ? QString() : line);
    if (line.startsWith(QLatin1String("PASSWORD"))) {
      s.reply("FAIL");
      s.dropClient();
    }
  };
  ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
  ASSERT_TRUE(events.waitFor(QStringLiteral("Closed")));
  EXPECT_EQ(events.events, QStringList({"VersionSuccess(1)", "Connected", "LoginFailure", "Closed"}));
  EXPECT_EQ(events.states, QList<DABStatus>({DABConnecting, DABConnected, DABConnected, DABClosed}));

  // Accepted: the answer to the password line settles it, and a text sent from the LoginSuccess
  // handler waits for its own answer too.
  events.clear();
  server.respond = FakeServer::wellBehaved;
  QObject::connect(&client, &DABClient::LoginSuccess, [&] { client.SetDLS(QStringLiteral("On air")); });
  ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLSSuccess")));
  EXPECT_EQ(events.events, QStringList({"VersionSuccess(1)", "Connected", "LoginSuccess", "SetDLSSuccess"}));
  EXPECT_EQ(client.State(), DABLoggedOn);
}

// Each row: what the host asks, the replies the server gives, the events expected, the state after.
TEST_F(ClientFixture, RepliesSettlePendingRequestsInTheirOrder) {
  struct Row {
    const char* name;
    std::function<void(DABClient&)> ask;
    QList<const char*> replies;
    QStringList expected;
    DABStatus after;
  };
  const auto login = [](DABClient& c) { c.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret")); };
  const QList<Row> rows = {
      {"logon and text, one OK",
       [&](DABClient& c) {
         login(c);
         c.SetDLS(QStringLiteral("x"));
       },
       {"OK", "OK"},
       {"LoginSuccess", "SetDLSSuccess"},
       DABLoggedOn},
      {"logon refused", login, {"FAIL"}, {"LoginFailure"}, DABConnected},
      {"text before logon",
       [](DABClient& c) { c.SetDLS(QStringLiteral("x")); },
       {"FAIL"},
       {"SetDLSFailure"},
       DABConnected},
      {"clear refused", [](DABClient& c) { c.ClearDLS(); }, {"FAIL"}, {"ClearDLSFailure"}, DABConnected},
      {"text and clear, one OK",
       [](DABClient& c) {
         c.SetDLS(QStringLiteral("x"));
         c.ClearDLS();
       },
       {"OK"},
       {"SetDLSSuccess", "ClearDLSSuccess"},
       DABConnected},
      {"reply with nothing pending", [](DABClient&) {}, {"OK", "FAIL"}, {}, DABConnected},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    connectLink();
    row.ask(client);
    for (const char* reply : row.replies) server.reply(reply);
    ASSERT_TRUE(server.waitUntilReadBy(client));
    EXPECT_EQ(events.events, row.expected);
    EXPECT_EQ(client.State(), row.after);
    client.CloseConnection();
  }
}

TEST_F(ClientFixture, LogonTimeOutReportsFailureButALateAnswerStillSettlesIt) {
  client.setTimeOut(2);  // 100 ms, from the next Connect
  connectLinkBeforeTheTimeOut();
  client.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret"));
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoginFailure")));
  EXPECT_EQ(client.State(), DABLoggingOn);
  server.reply("OK");
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoginSuccess")));
  EXPECT_EQ(client.State(), DABLoggedOn);
  pump(200);  // the time-out is not stopped by the answer, and its tick finds nothing to do
  EXPECT_EQ(events.events, QStringList({"LoginFailure", "LoginSuccess"}));
}

TEST_F(ClientFixture, VersionRefusedClosesWithoutClosedEvent) {
  server.respond = [](FakeServer& s, const QString& line) {
    if (line == QLatin1String("RS_DLS_CLIENT")) s.reply("RS_DLS_SERVER");
    if (line.startsWith(QLatin1String("RS_DLS_VERSION"))) s.reply("FAIL");
  };
  ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
  ASSERT_TRUE(events.waitFor(QStringLiteral("VersionFailure(1)")));
  pump(100);
  EXPECT_EQ(events.events, QStringList({"VersionFailure(1)"}));
  EXPECT_EQ(client.State(), DABClosed);
  EXPECT_TRUE(waitFor([&] { return server.clientGone(); }));
}

TEST_F(ClientFixture, PeerCloseFailsEveryPendingRequestThenCloses) {
  connectLink();
  client.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret"));
  client.ClearDLS();
  client.SetDLS(QStringLiteral("x"));
  ASSERT_TRUE(server.waitForLines(4));
  server.dropClient();
  ASSERT_TRUE(events.waitFor(QStringLiteral("Closed")));
  EXPECT_EQ(events.events, QStringList({"LoginFailure", "ClearDLSFailure", "SetDLSFailure", "Closed"}));
  EXPECT_EQ(client.State(), DABClosed);
  EXPECT_EQ(client.ServerVersion(), "");
}

TEST_F(ClientFixture, RequestsLeftByAnOldLinkCannotSettleOnTheNextOne) {
  loginLink();
  client.SetDLS(QStringLiteral("old text"));
  client.ClearDLS();
  ASSERT_TRUE(server.waitForLines(2));
  ASSERT_EQ(client.CloseConnection(), DABRSuccess);  // leaves the text and the clear unanswered
  events.clear();
  server.respond = FakeServer::wellBehaved;
  ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
  ASSERT_TRUE(events.waitFor(QStringLiteral("Connected")));
  pump(80);
  EXPECT_EQ(events.events, QStringList({"VersionSuccess(1)", "Connected"}));
}

// The server refuses a text before the logon, and a reply settles whatever is pending: a refresh
// during a new link's set-up would make that refusal settle the version check (ending the link) or
// the logon (passing for refused). The refresh waits for the logon.
TEST_F(ClientFixture, RefreshWaitsForTheLogonOfANewLink) {
  loginLink();
  client.setMsgPollInterval(1);  // 50 ms
  server.respond = FakeServer::wellBehaved;
  client.SetDLS(QStringLiteral("On air"));
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLSSuccess")));
  server.dropClient();
  ASSERT_TRUE(events.waitFor(QStringLiteral("Closed")));

  // Each step of the new link is answered by hand after several refresh periods.
  server.respond = nullptr;
  server.lines.clear();
  events.clear();
  ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
  ASSERT_TRUE(server.waitForLines(1));
  pump(150);
  server.reply("RS_DLS_SERVER");
  ASSERT_TRUE(server.waitForLines(2));
  pump(150);
  server.reply("OK");
  ASSERT_TRUE(events.waitFor(QStringLiteral("Connected")));
  client.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret"));
  ASSERT_TRUE(server.waitForLines(4));
  pump(150);
  EXPECT_EQ(server.lines, QStringList({"RS_DLS_CLIENT", "RS_DLS_VERSION 1", "SERVICE Radio One", "PASSWORD secret"}));
  server.reply("OK");
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoginSuccess")));

  // Logged on, the refresh goes out again and its answer raises nothing.
  server.respond = FakeServer::wellBehaved;
  ASSERT_TRUE(waitFor([&] { return server.lines.count("SET_DLS On air") >= 2; }));
  EXPECT_EQ(events.events, QStringList({"VersionSuccess(1)", "Connected", "LoginSuccess"}));
}

TEST_F(ClientFixture, RefreshTickWhileDisconnectedDoesNotSwallowTheNextResult) {
  loginLink();
  client.setMsgPollInterval(1);  // 50 ms
  server.respond = FakeServer::wellBehaved;
  client.SetDLS(QStringLiteral("first"));
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLSSuccess")));
  server.respond = nullptr;
  ASSERT_TRUE(waitFor([&] { return server.lines.count("SET_DLS first") >= 2; }));
  server.reply("OK");  // settle the refresh in flight, then drop the link
  pump(30);
  server.dropClient();
  ASSERT_TRUE(events.waitFor(QStringLiteral("Closed")));
  pump(200);  // refresh ticks while the link is down send nothing
  client.setMsgPollInterval(60);
  events.clear();
  server.lines.clear();
  connectLink();
  EXPECT_TRUE(server.lines.filter("SET_DLS").isEmpty());
  server.respond = FakeServer::wellBehaved;
  client.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret"));
  client.SetDLS(QStringLiteral("second"));
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLSSuccess")));
  EXPECT_EQ(events.events, QStringList({"LoginSuccess", "SetDLSSuccess"}));
}

TEST_F(ClientFixture, RepliesAreFramedByCarriageReturnOnly) {
  server.respond = [](FakeServer& s, const QString& line) {
    if (line == QLatin1String("RS_DLS_CLIENT")) s.send("RS_DLS_SERVER\rOK\r");  // two in one piece
  };
  ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
  ASSERT_TRUE(events.waitFor(QStringLiteral("Connected")));
  server.respond = nullptr;
  events.clear();
  client.SetDLS(QStringLiteral("x"));
  ASSERT_TRUE(server.waitForLines(3));
  server.send("\nOK\r");  // a line feed in front: matches nothing
  pump(60);
  EXPECT_TRUE(events.events.isEmpty());
  server.send("O");  // split over two arrivals
  pump(40);
  EXPECT_TRUE(events.events.isEmpty());
  server.send("K\rFA");
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLSSuccess")));
  client.ClearDLS();
  ASSERT_TRUE(server.waitForLines(4));
  server.send("IL\r");  // the characters after the CR stayed whole
  ASSERT_TRUE(events.waitFor(QStringLiteral("ClearDLSFailure")));
}

TEST_F(ClientFixture, SettingsKeepToTheirRangesAndMethodsRefuseWrongStates) {
  const struct {
    void (DABClient::*set)(int);
    int (DABClient::*get)() const;
    int in, out;
  } ranges[] = {
      {&DABClient::setTimeOut, &DABClient::TimeOut, 0, 1},
      {&DABClient::setTimeOut, &DABClient::TimeOut, 301, 300},
      {&DABClient::setTimeOut, &DABClient::TimeOut, 300, 300},
      {&DABClient::setPollInterval, &DABClient::PollInterval, 0, 1},
      {&DABClient::setPollInterval, &DABClient::PollInterval, 61, 60},
      {&DABClient::setMsgPollInterval, &DABClient::MsgPollInterval, -5, 1},
      {&DABClient::setMsgPollInterval, &DABClient::MsgPollInterval, 61, 60},
  };
  DABClient fresh;
  EXPECT_EQ(fresh.TimeOut(), 10);
  EXPECT_EQ(fresh.PollInterval(), 20);
  EXPECT_EQ(fresh.MsgPollInterval(), 15);
  for (const auto& r : ranges) {
    (fresh.*r.set)(r.in);
    EXPECT_EQ((fresh.*r.get)(), r.out) << r.in;
  }

  EXPECT_EQ(client.CloseConnection(), DABRInvalidState);
  EXPECT_EQ(client.Connect(kLocal, 0), DABRInvalidState);
  EXPECT_EQ(client.Connect(QString(), server.port()), DABRInvalidState);
  client.SetDLS(QStringLiteral("nobody listens"));  // not connected: nothing at all
  client.ClearDLS();
  client.ServiceLogin(QStringLiteral("a"), QStringLiteral("b"));
  EXPECT_FALSE(client.CheckVersion(QStringLiteral("1")));
  EXPECT_EQ(client.State(), DABClosed);
  ASSERT_EQ(client.Connect(kLocal, server.port()), DABRSuccess);
  EXPECT_EQ(client.Connect(kLocal, server.port()), DABRInvalidState);
  EXPECT_EQ(client.CloseConnection(), DABRInvalidState);
  ASSERT_TRUE(server.waitForLines(1));
  pump(50);
  EXPECT_EQ(server.lines, QStringList({"RS_DLS_CLIENT"}));
  EXPECT_TRUE(events.events.isEmpty());
}

TEST_F(ClientFixture, CheckVersionOnAnAgreedLinkAnswersWithoutSending) {
  connectLink();
  EXPECT_TRUE(client.CheckVersion(QStringLiteral("1")));
  EXPECT_TRUE(client.CheckVersion(QStringLiteral("2")));
  EXPECT_EQ(events.events, QStringList({"VersionSuccess(1)", "VersionFailure(2)"}));
  pump(50);
  EXPECT_TRUE(server.lines.isEmpty());
  EXPECT_EQ(client.State(), DABConnected);
}

TEST_F(ClientFixture, TextsTravelInTheCodePage) {
  connectLink();
  server.reads.clear();
  client.SetDLS(QString::fromUtf8("Caf\u00e9 \u20ac"));
  ASSERT_TRUE(server.waitForLines(1));
  EXPECT_EQ(server.reads.join(), QByteArray("SET_DLS Caf\xE9 \x80\r"));
  dab::adoptHostSettings(65001, 0, QString(), QStringLiteral("tests"));
  server.reads.clear();
  client.SetDLS(QString::fromUtf8("Caf\u00e9"));
  ASSERT_TRUE(server.waitForLines(2));
  EXPECT_EQ(server.reads.join(), QByteArray("SET_DLS Caf\xC3\xA9\r"));
  dab::adoptHostSettings(1252, 0, QString(), QStringLiteral("tests"));
}

TEST_F(ClientFixture, AServerThatSendsWithoutLineEndsIsDisconnected) {
  struct Case {
    const char* name;
    int pieces, pieceBytes;
  } cases[] = {{"one piece", 1, 70000}, {"many pieces", 20, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loginLink();
    client.SetDLS(QStringLiteral("pending"));
    ASSERT_TRUE(server.waitForLines(1));
    // A whole line just at the limit is still a line.
    server.send(QByteArray(Muxgate::kMaxLineBytes, 'x') + '\r');
    pump(50);
    EXPECT_EQ(client.State(), DABLoggedOn);
    for (int i = 0; i < c.pieces; ++i) {
      server.send(QByteArray(c.pieceBytes, 'y'));
      pump(5);
    }
    ASSERT_TRUE(events.waitFor(QStringLiteral("Closed")));
    EXPECT_EQ(events.events, QStringList({"SetDLSFailure", "Closed"}));
    EXPECT_EQ(client.State(), DABClosed);
    EXPECT_TRUE(waitFor([&] { return server.clientGone(); }));
    events.clear();
  }
}

TEST_F(ClientFixture, ATextIsOnTheWireWhenSetDLSReturns) {
  // A plain socket as the server, read without running the event loop: what the host does after
  // SetDLS (the service's next outputs) must not hold the text back.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  ASSERT_EQ(client.Connect(kLocal, ntohs(address.sin_port)), DABRSuccess);
  int peer = -1;
  QByteArray received;
  // Reads what has arrived within `ms`, without the event loop.
  auto readFor = [&](int ms) {
    pollfd p{peer, POLLIN, 0};
    char chunk[256];
    while (::poll(&p, 1, ms) == 1) {
      const ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      received.append(chunk, n);
      if (received.endsWith('\r')) break;
    }
  };
  ASSERT_TRUE(waitFor([&] {
    if (peer < 0) peer = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer >= 0) readFor(0);
    return received == "RS_DLS_CLIENT\r";
  })) << "the greeting (the socket is connected once it was sent)";
  received.clear();
  client.SetDLS(QStringLiteral("Night Bus"));
  readFor(5000);
  EXPECT_EQ(received, QByteArray("SET_DLS Night Bus\r"));
  ::close(peer);
  ::close(listener);
}
