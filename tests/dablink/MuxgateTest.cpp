// The server control against raw loopback clients.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "LinkTestSupport.h"
#include "common/DebugLog.h"
#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"
#include "outputs/shared/DabStorm.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

constexpr int kUnitMs = 40;  // one "second" of the server

// The test clock, on which the server counts its text time-out.
struct FixedClock : ScopedFixedClock {
  void advanceUnits(int units) { Clock::advance(qint64(units) * kUnitMs); }
};

struct ServerFixture : ::testing::Test {
  Muxgate server;
  ServerEvents events{server};

  void SetUp() override {
    server.setListenPort(0);
    server.setTimeUnitMs(kUnitMs);
    server.setMsgTimeOut(1000);
    ASSERT_TRUE(
        server.AddService(QStringLiteral("Radio One"), QStringLiteral("secret"), QStringLiteral("Default one")));
    ASSERT_TRUE(server.AddService(QStringLiteral("Radio Two"), QStringLiteral("pass2"), QStringLiteral("Default two")));
    ASSERT_TRUE(server.Listen()) << server.ListenError().toStdString();
    events.clear();
  }
  std::unique_ptr<RawClient> client() { return std::make_unique<RawClient>(server.boundPort()); }
  // A raw client logged on to `service`.
  std::unique_ptr<RawClient> loggedOn(const char* service = "Radio One", const char* password = "secret") {
    auto c = client();
    c->send(QByteArray("SERVICE ") + service + "\rPASSWORD " + password + "\r");
    EXPECT_TRUE(c->waitForReplies(1));
    EXPECT_EQ(c->replies.value(0), "OK");
    c->replies.clear();
    events.clear();
    return c;
  }
  // Sends one piece and waits until the server has taken it in, as a read of its own.
  void sendPiece(RawClient& c, const QByteArray& bytes) {
    const qsizetype before = events.arrivals.size();
    c.send(bytes);
    EXPECT_TRUE(eventually("the server to take in the piece", [&] { return events.arrivals.size() > before; }));
  }
  // Sends one piece and waits for `count` replies.
  QStringList ask(RawClient& c, const QByteArray& bytes, int count) {
    c.replies.clear();
    c.send(bytes);
    EXPECT_TRUE(c.waitForReplies(count)) << bytes.toStdString();
    pump(10);
    return c.replies;
  }
};

}  // namespace

TEST_F(ServerFixture, AnswersEachCommandByItsRule) {
  auto c = client();
  const struct {
    QByteArray sent;
    QStringList answers;
  } rows[] = {
      {"RS_DLS_CLIENT\r", {"RS_DLS_SERVER"}},
      {"RS_DLS_VERSION 1\r", {"OK"}},
      {"RS_DLS_VERSION  1\r", {"FAIL"}},
      {"RS_DLS_VERSION 2\r", {"FAIL"}},
      {"RS_DLS_VERSION\r", {"FAIL"}},
      {"RS_DLS_VERSION 1\rRS_DLS_VERSION 3\r", {"OK", "FAIL"}},
      {"SET_DLS hello\r", {"FAIL"}},  // not logged on
      {"CLEAR_DLS\r", {"FAIL"}},
      {"\nCLEAR_DLS\r", {"FAIL"}},
      {"rs_dls_client\r", {"FAIL"}},
      {"WHATEVER\r", {"FAIL"}},
      {"SERVICE Radio One\r", {}},  // no answer: checked by the next row's single reply
      {"RS_DLS_CLIENT\r", {"RS_DLS_SERVER"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sent.toStdString());
    if (row.answers.isEmpty()) {
      c->replies.clear();
      c->send(row.sent);
      continue;
    }
    EXPECT_EQ(ask(*c, row.sent, int(row.answers.size())), row.answers);
  }
  EXPECT_TRUE(events.events.isEmpty());
  EXPECT_TRUE(c->connected());
}

// Every answer is on the wire before the host's event for its line runs, also with lines behind
// it in the same piece (a logon and a text at once): a display that draws its new text does so
// after the client has its OK. The client reads on its own, without a turn of the event loop.
TEST_F(ServerFixture, EachAnswerIsOnTheWireBeforeItsEventEvenWithLinesBehindIt) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server.boundPort());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  QByteArray received;
  auto receivedOks = [&](int count) {
    QElapsedTimer waited;
    waited.start();
    while (received.count("OK\r") < count && waited.elapsed() < kPatienceMs) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      char bytes[256];
      const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
      if (n <= 0) break;
      received.append(bytes, qsizetype(n));
    }
    return int(received.count("OK\r"));
  };
  int atLogin = -1, atText = -1;
  QObject::connect(&server, &Muxgate::ClientLogin, [&](QString, bool, QString, QString) { atLogin = receivedOks(1); });
  QObject::connect(&server, &Muxgate::SetDLS, [&](QString, QString) { atText = receivedOks(2); });
  const QByteArray piece = "SERVICE Radio One\rPASSWORD secret\rSET_DLS hello\r";
  ASSERT_EQ(::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL), piece.size());
  EXPECT_TRUE(events.waitFor(QStringLiteral("SetDLS(Radio One|hello)")));
  EXPECT_EQ(atLogin, 1) << "the logon's OK before ClientLogin";
  EXPECT_EQ(atText, 2) << "the text's OK before SetDLS";
  ::close(fd);
}

TEST_F(ServerFixture, LogonSucceedsOnlyWithNameAndPasswordAndAFreeService) {
  const struct {
    const char* name;
    QList<QByteArray> pieces;  // sent one after another
    bool ok;
    QString event;
  } rows[] = {
      {"one piece", {"SERVICE Radio One\rPASSWORD secret\r"}, true, "ClientLogin(Radio One|1|127.0.0.1)"},
      {"two reads", {"SERVICE Radio Two\r", "PASSWORD pass2\r"}, true, "ClientLogin(Radio Two|1|127.0.0.1)"},
      {"cut inside a line",
       {"SERVICE Rad", "io Two\rPASS", "WORD pass2\r"},
       true,
       "ClientLogin(Radio Two|1|127.0.0.1)"},
      {"wrong password", {"SERVICE Radio One\rPASSWORD Secret\r"}, false, "ClientLogin(Radio One|0|127.0.0.1)"},
      {"unknown service", {"SERVICE Radio Three\rPASSWORD secret\r"}, false, "ClientLogin(Radio Three|0|127.0.0.1)"},
      {"no service line", {"PASSWORD secret\r"}, false, "ClientLogin(|0|127.0.0.1)"},
      {"case of the name", {"SERVICE radio one\rPASSWORD secret\r"}, false, "ClientLogin(radio one|0|127.0.0.1)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    events.clear();
    auto c = client();
    for (const QByteArray& piece : row.pieces) sendPiece(*c, piece);
    ASSERT_TRUE(c->waitForReplies(1));
    EXPECT_EQ(c->replies, QStringList({row.ok ? "OK" : "FAIL"}));
    EXPECT_EQ(events.events, QStringList({row.event}));
    if (row.ok) {
      EXPECT_EQ(ask(*c, "SET_DLS hi\r", 1), QStringList({"OK"}));
      c->close();
      ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
    } else {
      EXPECT_TRUE(c->waitForClose());  // the server closes after a refused logon
    }
  }
}

TEST_F(ServerFixture, OneClientPerServiceAndALogonAgainFirstReleasesTheService) {
  auto first = loggedOn();
  auto second = client();
  EXPECT_EQ(ask(*second, "SERVICE Radio One\rPASSWORD secret\r", 1), QStringList({"FAIL"}));
  EXPECT_TRUE(second->waitForClose());
  EXPECT_EQ(events.events, QStringList({"ClientLogin(Radio One|0|127.0.0.1)"}));
  EXPECT_EQ(ask(*first, "SET_DLS still here\r", 1), QStringList({"OK"}));

  events.clear();
  EXPECT_EQ(ask(*first, "SERVICE Radio One\rPASSWORD secret\r", 1), QStringList({"OK"}));
  EXPECT_EQ(events.events, QStringList({"ClientTerminate(Radio One)", "ClientLogin(Radio One|1|127.0.0.1)"}));
  // It keeps the text it had set.
  events.clear();
  EXPECT_EQ(ask(*first, "SET_DLS still here\r", 1), QStringList({"OK"}));
  EXPECT_TRUE(events.events.isEmpty());
}

TEST_F(ServerFixture, TextsChangeByTheirCommandsAndRaiseEventsOnlyOnChange) {
  auto c = loggedOn();
  const struct {
    QByteArray sent;
    QStringList events;
  } rows[] = {
      {"SET_DLS Now playing\r", {"SetDLS(Radio One|Now playing)"}},
      {"SET_DLS Now playing\r", {}},
      {"SET_DLS now playing\r", {"SetDLS(Radio One|now playing)"}},
      {"SET_DLS\r", {"SetDLS(Radio One|)"}},
      {"SET_DLS\r", {}},
      {"CLEAR_DLS\r", {"ClearDLS(Radio One|Default one)"}},
      {"CLEAR_DLS\r", {}},
      {"SET_DLS line\nfeed\r", {"SetDLS(Radio One|line\nfeed)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sent.toStdString());
    events.clear();
    EXPECT_EQ(ask(*c, row.sent, 1), QStringList({"OK"}));
    EXPECT_EQ(events.events, row.events);
  }
  // CLOSE_DLS raises ClearDLS even when the text already is the default, then closes.
  ask(*c, "CLEAR_DLS\r", 1);
  events.clear();
  EXPECT_EQ(ask(*c, "CLOSE_DLS\r", 1), QStringList({"OK"}));
  EXPECT_TRUE(c->waitForClose());
  EXPECT_EQ(events.events, QStringList({"ClearDLS(Radio One|Default one)", "ClientTerminate(Radio One)"}));
  // The service is free again.
  loggedOn();
}

TEST_F(ServerFixture, PeerCloseReleasesTheServiceAndRestoresItsDefault) {
  auto c = loggedOn();
  ask(*c, "SET_DLS Song\r", 1);
  events.clear();
  c->close();
  ASSERT_TRUE(events.waitFor(QStringLiteral("ClientTerminate(Radio One)")));
  EXPECT_EQ(events.events, QStringList({"ClearDLS(Radio One|Default one)", "ClientTerminate(Radio One)"}));
  // Without a changed text only ClientTerminate.
  auto d = loggedOn("Radio Two", "pass2");
  d->close();
  ASSERT_TRUE(events.waitFor(QStringLiteral("ClientTerminate(Radio Two)")));
  EXPECT_EQ(events.events, QStringList({"ClientTerminate(Radio Two)"}));
}

TEST_F(ServerFixture, FallsBackToTheDefaultTextWhenTextsStopComing) {
  FixedClock clock;
  server.setMsgTimeOut(3);  // 3 "seconds" of 40 ms
  auto c = loggedOn();
  ask(*c, "SET_DLS Song\r", 1);
  events.clear();
  // Three boundaries after the line: still on air, however long the checks run.
  clock.advanceUnits(3);
  pump(100);
  EXPECT_TRUE(events.events.isEmpty()) << events.events.join(", ").toStdString();
  // More than three: the default text.
  clock.advanceUnits(1);
  ASSERT_TRUE(events.waitFor(QStringLiteral("ClearDLS(Radio One|Default one)")));
  // The check has stopped: no second fallback.
  events.clear();
  clock.advanceUnits(10);
  pump(100);
  EXPECT_TRUE(events.events.isEmpty());
}

TEST_F(ServerFixture, AnyConnectionsTextsKeepEveryServiceFromFallingBack) {
  FixedClock clock;
  server.setMsgTimeOut(10);
  auto one = loggedOn();
  auto two = loggedOn("Radio Two", "pass2");
  ask(*one, "SET_DLS One\r", 1);
  ask(*two, "SET_DLS Two\r", 1);
  events.clear();
  // Five "seconds" between texts of the first connection only, for five times the time-out.
  for (int i = 0; i < 10; ++i) {
    clock.advanceUnits(5);
    EXPECT_EQ(ask(*one, "SET_DLS One\r", 1), QStringList({"OK"}));
  }
  EXPECT_TRUE(events.events.filter(QStringLiteral("ClearDLS")).isEmpty()) << events.events.join(", ").toStdString();
  // Once the texts stop, both fall back.
  clock.advanceUnits(11);
  EXPECT_TRUE(events.waitFor(QStringLiteral("ClearDLS(Radio Two|Default two)")));
  EXPECT_TRUE(events.waitFor(QStringLiteral("ClearDLS(Radio One|Default one)")));
}

TEST_F(ServerFixture, ServesFiftyConnectionsAndTheFreedPlaceGoesToTheNext) {
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < Muxgate::kMaxConnections; ++i) clients.push_back(client());
  ASSERT_TRUE(waitFor([&] { return server.connectionCount() == Muxgate::kMaxConnections; }));
  for (auto& c : clients) EXPECT_EQ(ask(*c, "RS_DLS_CLIENT\r", 1), QStringList({"RS_DLS_SERVER"}));
  clients[7]->close();
  ASSERT_TRUE(waitFor([&] { return server.connectionCount() == Muxgate::kMaxConnections - 1; }));
  auto next = client();
  EXPECT_EQ(ask(*next, "RS_DLS_CLIENT\r", 1), QStringList({"RS_DLS_SERVER"}));
  EXPECT_EQ(server.connectionCount(), Muxgate::kMaxConnections);
}

// Fifty connections that never log on hold no place a real client needs: the oldest of them
// gives way, and a client that logged on is never the one.
TEST_F(ServerFixture, ConnectionsThatNeverLogOnGiveWayToAClientThatDoes) {
  server.setLogonTimeLimit(100000);  // far beyond the test: only the room decides
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < Muxgate::kMaxConnections; ++i) {
    silent.push_back(client());
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == i + 1; }));  // in this order
  }
  // The real client library gets on at once.
  DABClient station;
  ClientEvents stationEvents(station);
  station.setTimeUnitMs(kUnitMs);
  ASSERT_EQ(station.Connect(QStringLiteral("127.0.0.1"), server.boundPort()), DABRSuccess);
  ASSERT_TRUE(stationEvents.waitFor(QStringLiteral("Connected")));
  station.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret"));
  ASSERT_TRUE(stationEvents.waitFor(QStringLiteral("LoginSuccess"))) << stationEvents.events.join(", ").toStdString();
  EXPECT_TRUE(silent[0]->waitForClose());  // the oldest gave way
  EXPECT_EQ(server.connectionCount(), Muxgate::kMaxConnections);

  // Another client logs on to the second service; then a hundred more silent connections come.
  auto second = loggedOn("Radio Two", "pass2");
  for (int i = 0; i < 2 * Muxgate::kMaxConnections; ++i) {
    silent.push_back(client());
    ASSERT_TRUE(waitFor([&] { return silent.back()->connected(); }));
  }
  pump(10);
  EXPECT_EQ(server.connectionCount(), Muxgate::kMaxConnections);
  // Both that logged on are still served, and the newest silent ones still stand.
  station.SetDLS(QStringLiteral("Still here"));
  EXPECT_TRUE(stationEvents.waitFor(QStringLiteral("SetDLSSuccess")));
  EXPECT_TRUE(events.waitFor(QStringLiteral("SetDLS(Radio One|Still here)")));
  EXPECT_EQ(ask(*second, "SET_DLS Two\r", 1), QStringList({"OK"}));
  EXPECT_EQ(ask(*silent.back(), "RS_DLS_CLIENT\r", 1), QStringList({"RS_DLS_SERVER"}));
}

// When all places are in use, a newcomer waits its turn until a connection that has not logged
// on has gone a "second" without a step towards a logon; the one that has gone longest gives way.
// The test clock alone decides who is due, so every run takes the same course.
TEST_F(ServerFixture, NewcomersWaitTheirTurnAndOnlyConnectionsThatMakeNoStepTowardsALogonGiveWay) {
  server.setLogonTimeLimit(100000);               // far beyond the test: only the room decides
  server.setMonotonicClock(&Clock::monotonicMs);  // the test's clock
  const struct {
    const char* kind;
    QByteArray sends;  // on coming in, and again before they are due
  } kinds[] = {
      {"silent", ""},
      {"a greeting", "RS_DLS_CLIENT\r"},
      {"half a line", "RS_DLS"},
      // The version and a service name are steps once only: sent again, they are none.
      {"steps taken again", "RS_DLS_CLIENT\rRS_DLS_VERSION 1\rSERVICE Nobody\rRS_DLS_VERSION 2\rSET_DLS x\r"},
  };
  constexpr int kFree = Muxgate::kMaxConnections - 2;  // the places of those that never log on
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
    FixedClock clock;
    auto station = loggedOn("Radio Two", "pass2");  // logged on: never gives way
    auto logon = client();                          // logs on step by step, within a "second" each
    EXPECT_EQ(ask(*logon, "RS_DLS_CLIENT\r", 1), QStringList({"RS_DLS_SERVER"}));
    std::vector<std::unique_ptr<RawClient>> in, queued;
    auto newcomer = [&](std::vector<std::unique_ptr<RawClient>>& to) {
      to.push_back(client());
      if (!kind.sends.isEmpty()) to.back()->send(kind.sends);
      return to.back()->connected();  // taken into the listen queue
    };
    for (int i = 0; i < kFree; ++i) {
      ASSERT_TRUE(newcomer(in));
      ASSERT_TRUE(waitFor([&] { return server.connectionCount() == i + 3; }));
    }
    // More newcomers than there are places: they wait in the listen queue, in the order they came.
    for (int i = 0; i < kFree + 12; ++i) ASSERT_TRUE(newcomer(queued)) << i;
    const auto closed = [&] {
      return std::count_if(queued.begin(), queued.end(), [](const auto& c) { return c->closedByPeer(); });
    };
    // Those in send again, the client agrees the version: only the version is a step.
    Clock::advance(kUnitMs / 2);
    for (auto& c : in)
      if (!kind.sends.isEmpty()) sendPiece(*c, kind.sends);
    EXPECT_EQ(ask(*logon, "RS_DLS_VERSION 1\r", 1), QStringList({"OK"}));
    EXPECT_EQ(server.connectionCount(), Muxgate::kMaxConnections);
    EXPECT_EQ(closed(), 0);
    // A "second" after they came those in give way to the first in the queue; the client, a
    // half "second" after its step, keeps its place, names its service (a step) ...
    Clock::advance(kUnitMs / 2);
    for (auto& c : in) ASSERT_TRUE(c->waitForClose());
    sendPiece(*logon, "SERVICE Radio One\r");
    // ... and so it is not the quietest when the next are due: the first 12 taken in give way.
    clock.advanceUnits(1);
    ASSERT_TRUE(eventually("the next 12 to give way", [&] { return closed() == 12; }));
    for (size_t i = 0; i < 12; ++i) EXPECT_TRUE(queued[i]->closedByPeer()) << i;
    EXPECT_EQ(ask(*logon, "PASSWORD secret\r", 1), QStringList({"OK"}));
    // However many more come, each gets its turn in the order they came; both that logged on stay.
    for (int i = 0; i < 2 * Muxgate::kMaxConnections; ++i) ASSERT_TRUE(newcomer(queued)) << i;
    // Those taken in first are due already.
    ASSERT_TRUE(eventually("those due to give way", [&] { return closed() == kFree; })) << closed();
    for (qsizetype expected = kFree; expected < qsizetype(queued.size()) - kFree;) {
      expected = std::min(expected + kFree, qsizetype(queued.size()) - kFree);
      clock.advanceUnits(1);
      ASSERT_TRUE(eventually("the next to give way", [&] { return closed() == expected; })) << closed();
    }
    for (size_t i = 0; i < queued.size(); ++i) EXPECT_EQ(queued[i]->closedByPeer(), i < queued.size() - kFree) << i;
    // What they sent while they waited is served once they are in.
    if (kind.sends.startsWith("RS_DLS_CLIENT\r")) {
      for (size_t i = queued.size() - kFree; i < queued.size(); ++i) EXPECT_TRUE(queued[i]->waitForReplies(1)) << i;
    }
    EXPECT_EQ(ask(*logon, "SET_DLS Through\r", 1), QStringList({"OK"}));
    EXPECT_EQ(ask(*station, "SET_DLS Still here\r", 1), QStringList({"OK"}));
    EXPECT_TRUE(events.events.filter(QStringLiteral("ClientTerminate")).isEmpty())
        << events.events.join(", ").toStdString();
    server.TerminateConnections();
    events.clear();
  }
}

// A newcomer is not read while it waits its turn: what it sends stays with the system until it has
// a place, and then all of it is served. The first arrival of each shows what was held for it.
TEST_F(ServerFixture, ANewcomerIsNotReadWhileItWaitsItsTurn) {
  server.setLogonTimeLimit(100000);
  server.setMonotonicClock(&Clock::monotonicMs);  // the test's clock
  FixedClock clock;
  std::vector<std::unique_ptr<RawClient>> in;
  for (int i = 0; i < Muxgate::kMaxConnections; ++i) {
    if (i == 1) Clock::advance(kUnitMs / 2);  // the first is due half a "second" before the others
    in.push_back(client());
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == i + 1; }));
  }
  constexpr int kLines = 8000;
  QByteArray lines;
  for (int i = 0; i < kLines; ++i) lines += "RS_DLS_VERSION 9\r";
  // The two come together, before the server's next turn of its event loop.
  auto first = RawClient::connectedAtOnce(server.boundPort()), second = RawClient::connectedAtOnce(server.boundPort());
  ASSERT_TRUE(first->connected() && second->connected());
  first->send(lines);
  second->send(lines);
  // The server goes on meanwhile: a greeting is answered (and is no step).
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ask(*in.back(), "RS_DLS_CLIENT\r", 1), QStringList({"RS_DLS_SERVER"}));
  const qsizetype held = QByteArrayLiteral("Data Arrival: ").size() + 4096;
  for (RawClient* peer : {first.get(), second.get()}) {  // their turns come half a "second" apart
    events.clear();
    Clock::advance(kUnitMs / 2);
    ASSERT_TRUE(peer->waitForReplies(kLines));
    ASSERT_FALSE(events.arrivals.isEmpty());
    EXPECT_LE(events.arrivals.first().size(), held);
  }
}

// When all places are in use, the one given up is held by a connection that has not logged on at
// the address that holds most such places, the newcomer counted for its own; there the quietest
// gives way. A newcomer from another address gets it at once and then keeps its place however
// slowly it steps, ahead of newcomers from the crowd's address, which wait a quiet second as before. Those
// that logged on (two, from 127.0.0.1) never give way. The test clock alone decides who is due.
TEST_F(ServerFixture, TheAddressThatHoldsMostPlacesWithoutALogonGivesWay) {
  server.setLogonTimeLimit(100000);               // far beyond the test: only the room decides
  server.setMonotonicClock(&Clock::monotonicMs);  // the test's clock
  ASSERT_TRUE(server.AddService(QStringLiteral("Radio Three"), QStringLiteral("pass3"), QString()));
  const struct {
    const char* name;
    std::vector<std::pair<const char*, int>> crowd;  // from where, how many, in the order they come
    const char* newcomer;
    int givesWay;  // which of the crowd, in the order they came
    bool atOnce;
  } cases[] = {
      {"a crowd from another address", {{"127.0.0.2", 48}}, "127.0.0.1", 0, true},
      {"a crowd beside those logged on", {{"127.0.0.1", 48}}, "127.0.0.2", 0, true},
      {"most, not the quietest", {{"127.0.0.3", 20}, {"127.0.0.2", 28}}, "127.0.0.1", 20, true},
      {"as many from two addresses", {{"127.0.0.3", 24}, {"127.0.0.2", 24}}, "127.0.0.1", 0, true},
      {"one fewer than most at its own", {{"127.0.0.2", 23}, {"127.0.0.3", 25}}, "127.0.0.2", 23, true},
      {"a crowd from its own address", {{"127.0.0.1", 48}}, "127.0.0.1", 0, false},
      {"its own holds most", {{"127.0.0.3", 20}, {"127.0.0.2", 28}}, "127.0.0.2", 20, false},
      {"its own would hold most", {{"127.0.0.3", 24}, {"127.0.0.2", 24}}, "127.0.0.2", 24, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
    FixedClock clock;
    auto one = loggedOn("Radio One", "secret"), two = loggedOn("Radio Two", "pass2");
    std::vector<std::unique_ptr<RawClient>> crowd;
    std::vector<QHostAddress> from;
    for (const auto& [address, count] : c.crowd)
      for (int i = 0; i < count; ++i) {
        crowd.push_back(std::make_unique<RawClient>(server.boundPort(), QHostAddress(QLatin1String(address))));
        from.emplace_back(QLatin1String(address));
        ASSERT_TRUE(waitFor([&] { return server.connectionCount() == int(crowd.size()) + 2; }));  // in this order
      }
    const auto closed = [&] {
      std::vector<size_t> which;
      for (size_t i = 0; i < crowd.size(); ++i)
        if (crowd[i]->closedByPeer()) which.push_back(i);
      return which;
    };
    // Where it is to get in at once, a crowd from the address that holds most already waits: it
    // goes ahead of them.
    std::vector<std::unique_ptr<RawClient>> more;
    for (int i = 0; c.atOnce && i < 10; ++i)
      more.push_back(std::make_unique<RawClient>(server.boundPort(), from.back()));
    RawClient newcomer(server.boundPort(), QHostAddress(QLatin1String(c.newcomer)));
    newcomer.line("RS_DLS_CLIENT");
    if (!c.atOnce) {
      // It waits until the quietest of its own crowd has gone a second without a step.
      Clock::advance(kUnitMs - 1);
      EXPECT_EQ(ask(*one, "RS_DLS_CLIENT\r", 1), QStringList({"RS_DLS_SERVER"}));
      EXPECT_TRUE(closed().empty());
      EXPECT_TRUE(newcomer.replies.isEmpty());
      Clock::advance(1);
    }
    ASSERT_TRUE(newcomer.waitForReplies(1));
    EXPECT_EQ(closed(), std::vector<size_t>({size_t(c.givesWay)}));
    if (c.atOnce) {
      // However long it takes over its logon, the crowd that waits does not take its place: those
      // of the address that holds most give way among themselves.
      for (int units = 0; units < 3; ++units) {
        clock.advanceUnits(1);
        EXPECT_EQ(ask(*one, "RS_DLS_CLIENT\r", 1), QStringList({"RS_DLS_SERVER"}));
      }
      for (auto& m : more) EXPECT_EQ(ask(*m, "RS_DLS_CLIENT\r", 1), QStringList({"RS_DLS_SERVER"}));
      EXPECT_FALSE(newcomer.closedByPeer());
      EXPECT_EQ(ask(newcomer, "RS_DLS_VERSION 1\r", 1), QStringList({"OK"}));
      EXPECT_EQ(ask(newcomer, "SERVICE Radio Three\rPASSWORD pass3\r", 1), QStringList({"OK"}));
    }
    EXPECT_EQ(ask(*one, "SET_DLS Still here\r", 1), QStringList({"OK"}));
    EXPECT_EQ(ask(*two, "SET_DLS Still here\r", 1), QStringList({"OK"}));
    EXPECT_TRUE(events.events.filter(QStringLiteral("ClientTerminate")).isEmpty())
        << events.events.join(", ").toStdString();
    server.TerminateConnections();
    events.clear();
  }
}

// The same with the real client library, time after time, while connections from its own address
// that never log on come back the moment they are dropped: each logon gets through at its first
// attempt.
TEST_F(ServerFixture, TheClientLibraryLogsOnThroughAStormOfReconnectingConnections) {
  server.setLogonTimeLimit(100000);
  ReconnectStorm storm(server.boundPort(), Muxgate::kMaxConnections + 10);
  ASSERT_TRUE(eventually("the storm to fill the server and turn over", [&] {
    return server.connectionCount() == Muxgate::kMaxConnections && storm.reconnections() > 20;
  }));
  const long before = storm.reconnections();
  // The real client library logs on, time after time, while the newcomers keep coming.
  for (int attempt = 0; attempt < 10; ++attempt) {
    DABClient station;
    ClientEvents stationEvents(station);
    QObject::connect(&station, &DABClient::Connected,
                     [&] { station.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret")); });
    ASSERT_EQ(station.Connect(QStringLiteral("127.0.0.1"), server.boundPort()), DABRSuccess);
    ASSERT_TRUE(eventually("the logon to be answered", [&] {
      return !stationEvents.events.filter(QRegularExpression("LoginSuccess|LoginFailure|Closed|ConnectFailure"))
                  .isEmpty();
    })) << attempt;
    ASSERT_TRUE(stationEvents.events.contains("LoginSuccess")) << stationEvents.events.join(", ").toStdString();
    station.SetDLS(QStringLiteral("Through the storm %1").arg(attempt));
    EXPECT_TRUE(events.waitFor(QStringLiteral("SetDLS(Radio One|Through the storm %1)").arg(attempt))) << attempt;
    station.CloseConnection();
    ASSERT_TRUE(events.waitFor(QStringLiteral("ClientTerminate(Radio One)"))) << attempt;
    events.clear();
  }
  EXPECT_GT(storm.reconnections(), before);  // the storm went on meanwhile
}

// A storm from one address, a process of its own, keeps no client at another address out, however
// slow its link: the client library logs on at its first attempt, as the DAB output uses it.
TEST(DabLinkStorm, SlowClientsAtAnotherAddressLogOnAtTheirFirstAttempt) {
  Muxgate server;
  server.setListenPort(0);
  QList<QPair<QString, QString>> services;
  for (int i = 1; i <= 10; ++i) {
    services.append({QStringLiteral("Station %1").arg(i), QStringLiteral("pass%1").arg(i)});
    ASSERT_TRUE(server.AddService(services.last().first, services.last().second, QString()));
  }
  ASSERT_TRUE(server.Listen()) << server.ListenError().toStdString();
  expectSlowLogonsThroughStorms(server, services);
}

TEST_F(ServerFixture, WhatAConnectionThatHasNotLoggedOnSendsCostsTheDebugLogABoundedAmount) {
  QTemporaryDir logs;
  dab::adoptHostSettings(1252, -1, logs.path(), QStringLiteral("dabtests"));
  QElapsedTimer clock;
  clock.start();
  auto station = loggedOn();
  // A stranger floods lines, each answered; the client that logged on goes on meanwhile. The
  // flood is many times the strangers' budget of the debug log, and no larger: the server gives
  // up the processor after each answer, which a machine whose every core is busy may give back
  // only after a while, so the wait for the answers grows with the number of lines.
  auto stranger = client();
  constexpr int kFlood = 8 * kStrangerDebugLinesPerInterval, kTexts = 100;
  QByteArray flood;
  for (int i = 0; i < kFlood; ++i) flood += "RS_DLS_VERSION 9\r";
  stranger->send(flood);
  for (int i = 0; i < kTexts; ++i) station->line(QByteArray("SET_DLS text ") + QByteArray::number(i));
  EXPECT_TRUE(stranger->waitForReplies(kFlood));
  EXPECT_TRUE(station->waitForReplies(kTexts));
  // Strangers come and go, more than there is room for, and try passwords.
  std::vector<std::unique_ptr<RawClient>> crowd;
  for (int i = 0; i < 2 * Muxgate::kMaxConnections; ++i) {
    crowd.push_back(client());
    ASSERT_TRUE(waitFor([&] { return crowd.back()->connected(); }));
  }
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(ask(*client(), "SERVICE Radio Two\rPASSWORD guess\r", 1), QStringList({"FAIL"}));
  const qint64 intervals = clock.elapsed() / kStrangerDebugIntervalMs + 1;
  dab::adoptHostSettings(1252, 0, QString(), QStringLiteral("dabtests"));

  const QStringList files = QDir(logs.path()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile file(QDir(logs.path()).filePath(files[0]));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString log = QString::fromLatin1(file.readAll());
  EXPECT_LE(log.count(QStringLiteral("received RS_DLS_VERSION 9")), intervals * kStrangerDebugLinesPerInterval);
  EXPECT_GE(log.count(QStringLiteral("further ones are held back")), 1);
  EXPECT_LE(log.count(QStringLiteral("further ones are held back")), intervals);
  // Every line of the client that logged on is there.
  for (int i = 0; i < kTexts; ++i)
    EXPECT_TRUE(log.contains(QStringLiteral("received SET_DLS text %1\r\n").arg(i))) << i;
  // Nothing else of theirs either: beyond the strangers' budget only the logged-on client's lines.
  EXPECT_LE(log.count(QStringLiteral("\r\n")), intervals * (kStrangerDebugLinesPerInterval + 2) + kTexts + 1)
      << log.toStdString();
  EXPECT_LT(file.size(), 64 * 1024);
}

TEST_F(ServerFixture, OverlongLinesAndIdlePeersLoseTheirConnection) {
  auto c = loggedOn();
  ask(*c, "SET_DLS Song\r", 1);
  events.clear();
  c->send(QByteArray(Muxgate::kMaxLineBytes + 1, 'x'));
  EXPECT_TRUE(c->waitForClose());
  EXPECT_EQ(events.events, QStringList({"ClearDLS(Radio One|Default one)", "ClientTerminate(Radio One)"}));
  // A line of exactly the limit is still served.
  auto d = client();
  EXPECT_EQ(ask(*d, QByteArray(Muxgate::kMaxLineBytes, 'y') + "\r", 1), QStringList({"FAIL"}));

  // The limit applies to connections made after it was set: the logged-on one is older.
  auto busy = loggedOn("Radio Two", "pass2");
  server.setLogonTimeLimit(4);  // 160 ms
  auto idle = client();
  EXPECT_TRUE(idle->waitForClose());
  pump(200);
  EXPECT_TRUE(busy->connected());
}

TEST_F(ServerFixture, ServiceTableKeepsSlotsAndChecksPasswordChanges) {
  Muxgate table;
  ServerEvents tableEvents(table);
  int index = 5;
  EXPECT_EQ(table.ServiceCount(), 0);
  EXPECT_EQ(table.ServiceName(index), "");
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(table.AddService("A", "pa", "Default A"));
  EXPECT_TRUE(table.AddService("B", "pb", "Default B"));
  EXPECT_FALSE(table.AddService("A", "other", "other"));
  EXPECT_FALSE(table.AddService("", "x", "x"));
  EXPECT_EQ(tableEvents.events, QStringList({"ClearDLS(A|Default A)", "ClearDLS(B|Default B)"}));
  EXPECT_EQ(table.ServiceCount(), 2);
  index = 0;
  EXPECT_EQ(table.ServiceName(index), "A");
  EXPECT_EQ(index, 1);
  index = 9;
  EXPECT_EQ(table.ServiceName(index), "B");
  EXPECT_EQ(index, 2);
  EXPECT_EQ(table.ServiceName(2), "B");

  EXPECT_TRUE(table.RemoveService("A"));
  EXPECT_FALSE(table.RemoveService("A"));
  EXPECT_EQ(table.ServiceCount(), 0);  // slot 1 is free, even though slot 2 holds B
  EXPECT_EQ(table.ServiceName(2), "B");
  EXPECT_TRUE(table.AddService("C", "pc", "Default C"));  // takes the free slot 1
  EXPECT_EQ(table.ServiceName(1), "C");
  EXPECT_EQ(table.ServiceCount(), 2);

  EXPECT_FALSE(table.ChangeServicePassword("Nobody", "n", "n"));
  EXPECT_FALSE(table.ChangeServicePassword("B", "new", "typo"));
  EXPECT_TRUE(table.ChangeServicePassword("B", "new", "new"));

  EXPECT_EQ(table.MsgTimeOut(), 15);
  table.setMsgTimeOut(-3);
  EXPECT_EQ(table.MsgTimeOut(), 0);
  EXPECT_EQ(table.ListenPort(), 4000);
}

TEST_F(ServerFixture, ChangedPasswordAppliesToLaterLogonsOnly) {
  auto c = loggedOn();
  EXPECT_TRUE(server.ChangeServicePassword("Radio One", "fresh", "fresh"));
  EXPECT_EQ(ask(*c, "SET_DLS still on\r", 1), QStringList({"OK"}));
  c->close();
  ASSERT_TRUE(events.waitFor(QStringLiteral("ClientTerminate(Radio One)")));
  auto old = client();
  EXPECT_EQ(ask(*old, "SERVICE Radio One\rPASSWORD secret\r", 1), QStringList({"FAIL"}));
  loggedOn("Radio One", "fresh");
}

TEST_F(ServerFixture, RemovedServiceLeavesItsConnectionOpenButLoggedOff) {
  auto c = loggedOn();
  EXPECT_TRUE(server.RemoveService("Radio One"));
  EXPECT_EQ(ask(*c, "SET_DLS x\r", 1), QStringList({"FAIL"}));
  EXPECT_TRUE(c->connected());
  EXPECT_TRUE(events.events.isEmpty());
}

TEST_F(ServerFixture, TerminateAndEndListenCloseWithoutEvents) {
  auto c = loggedOn();
  ask(*c, "SET_DLS Song\r", 1);
  events.clear();
  server.TerminateConnections();
  EXPECT_TRUE(c->waitForClose());
  server.EndListen();
  EXPECT_FALSE(server.isListening());
  auto late = client();
  EXPECT_FALSE(late->connected());
  pump(50);
  EXPECT_TRUE(events.events.isEmpty());
  // The service is free for the next client once listening again.
  ASSERT_TRUE(server.Listen());
  loggedOn();
}

TEST_F(ServerFixture, ListenOnATakenPortFails) {
  Muxgate other;
  other.setListenPort(server.boundPort());
  EXPECT_FALSE(other.Listen());
  EXPECT_FALSE(other.ListenError().isEmpty());
  EXPECT_FALSE(server.Listen());  // already listening
}

TEST_F(ServerFixture, LinesOfEachConnectionStayApartAndArrivalsAreReported) {
  auto one = loggedOn();
  auto two = loggedOn("Radio Two", "pass2");
  events.clear();
  sendPiece(*one, "SET_DLS Hal");
  sendPiece(*two, "SET_DLS Other\r");
  sendPiece(*one, "f\r");
  ASSERT_TRUE(events.waitFor(QStringLiteral("SetDLS(Radio One|Half)")));
  EXPECT_EQ(events.events, QStringList({"SetDLS(Radio Two|Other)", "SetDLS(Radio One|Half)"}));
  EXPECT_EQ(events.arrivals,
            QStringList({"Data Arrival: SET_DLS Hal", "Data Arrival: SET_DLS Other\r", "Data Arrival: f\r"}));
}

// The processor is given up after an answer to a client that has logged on, so that a client on
// this machine reads it now; never after an answer to a stranger, which could otherwise have it
// given up for it on every line it sends (on a busy machine a turn of every other program).
TEST_F(ServerFixture, TheProcessorIsGivenUpForALoggedOnClientOnlyNeverForAStrangersAnswers) {
  auto radio = loggedOn();
  auto stranger = client();
  constexpr int kLines = 50;
  QByteArray lines;
  for (int i = 0; i < kLines; ++i) lines += i % 2 ? "WHATEVER\r" : "RS_DLS_CLIENT\r";
  const quint64 before = dab::processorYields();
  EXPECT_EQ(ask(*stranger, lines, kLines).size(), kLines);
  EXPECT_EQ(dab::processorYields(), before) << "given up for a stranger's answers";
  EXPECT_EQ(ask(*radio, "SET_DLS on air\r", 1), QStringList{"OK"});
  EXPECT_EQ(dab::processorYields(), before + 1);
}

TEST(DabPasswordMask, HidesEveryPasswordAndKeepsTheRest) {
  const struct {
    QString in, out;
  } rows[] = {
      {"Data Arrival: SERVICE Radio One\rPASSWORD s3cret\r", "Data Arrival: SERVICE Radio One\rPASSWORD ********\r"},
      {"Data Arrival: PASSWORD s3cret\r", "Data Arrival: PASSWORD ********\r"},
      {"PASSWORD a b c\nPASSWORD x\rSET_DLS PASSWORD y\r",
       "PASSWORD ********\nPASSWORD ********\rSET_DLS PASSWORD y\r"},
      {"  PASSWORD  lead", "  PASSWORD ********"},
      {"PASSWORD", "********"},
      {"SET_DLS hello\r", "SET_DLS hello\r"},
      {"password lower\r", "password lower\r"},
  };
  for (const auto& row : rows) EXPECT_EQ(dab::maskPasswords(row.in), row.out) << row.in.toStdString();
  EXPECT_EQ(Muxgate::maskPasswords("PASSWORD p"), "PASSWORD ********");
}
