// Our network client against our control server on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <memory>

#include "LinkPeers.h"
#include "platform/EventWait.h"
#include "support/FloodingControlServer.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

constexpr int kUnitMs = 20;  // one "second" of the client's retry interval

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listen(0));
    port = server.boundPort();
    // As the service window does: ask a new controller for its information.
    QObject::connect(&server, &uNetControlServer::ControllerLoggedOn,
                     [this] { server.SendToController(QStringLiteral("GET_INFORMATION")); });
  }

  std::unique_ptr<uNetControlClient> client(const QString& name, qint32 requestControl = 1, qint32 retry = 1) {
    auto c = std::make_unique<uNetControlClient>();
    c->setTimeUnitMs(kUnitMs);
    c->Connect(QStringLiteral("127.0.0.1"), port, requestControl, retry, name);
    return c;
  }

  uNetControlServer server;
  ServerEvents events{server};
  quint16 port = 0;
};

TEST_F(ClientFixture, LogsOnAndItsLinesReachTheWindow) {
  auto relay = client(QStringLiteral("KIV4.OP1.studio"));
  ClientEvents seen(*relay);
  EXPECT_EQ(relay->State(), 1);
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Server(GET_INFORMATION)")));
  EXPECT_EQ(seen.events, (QStringList{QStringLiteral("Connected"), QStringLiteral("ControlGranted"),
                                      QStringLiteral("Server(GET_INFORMATION)")}));
  EXPECT_EQ(relay->State(), 3);
  EXPECT_EQ(events.events, QStringList{QStringLiteral("LoggedOn(KIV4.OP1.studio@127.0.0.1)")});

  const QString item =
      QStringLiteral("SET LOG CURRENTITEMS,AppVer=\"4.0\" Reference=\"A17\" ItemType=\"7\" ItemTitle=\"Song\"");
  EXPECT_TRUE(relay->SendToServer(item));
  EXPECT_TRUE(relay->SendToServer(QStringLiteral("SET_PRESENTER PRESENTER=\"amy\" FULLNAME=\"Amy R{22}\"")));
  ASSERT_TRUE(events.waitForCount(3));
  EXPECT_EQ(events.messages(),
            (QStringList{item, QStringLiteral("SET_PRESENTER PRESENTER=\"amy\" FULLNAME=\"Amy R{22}\"")}));
}

TEST_F(ClientFixture, RefusedWithTheHoldersNameUntilControlIsFree) {
  auto first = client(QStringLiteral("KIV4.OP1.studio"));
  ClientEvents firstSeen(*first);
  ASSERT_TRUE(firstSeen.waitFor(QStringLiteral("ControlGranted")));
  auto second = client(QStringLiteral("KIV4.OP2.backup"));
  ClientEvents secondSeen(*second);
  ASSERT_TRUE(secondSeen.waitFor(QStringLiteral("ControlRefused(KIV4.OP1.studio)"), 2));  // asked again
  EXPECT_EQ(second->State(), 2);
  // Lines of a client that is not the controller go out but are ignored.
  EXPECT_TRUE(second->SendToServer(QStringLiteral("SET_CURRENT_ITEM ignored")));

  first->Disconnect();
  EXPECT_EQ(first->State(), 0);
  EXPECT_EQ(firstSeen.events.last(), QStringLiteral("Disconnected"));
  ASSERT_TRUE(secondSeen.waitFor(QStringLiteral("ControlGranted")));
  EXPECT_EQ(events.events,
            (QStringList{QStringLiteral("LoggedOn(KIV4.OP1.studio@127.0.0.1)"), QStringLiteral("LoggedOff"),
                         QStringLiteral("LoggedOn(KIV4.OP2.backup@127.0.0.1)")}));
  pumpEvents(5 * kUnitMs);
  EXPECT_EQ(firstSeen.count(QStringLiteral("Connecting")), 0);  // stays down after Disconnect
}

TEST_F(ClientFixture, ALogoffEndsControlOnBothSides) {
  auto relay = client(QStringLiteral("KIV4.OP1.studio"));
  ClientEvents seen(*relay);
  ASSERT_TRUE(seen.waitFor(QStringLiteral("ControlGranted")));
  relay->SendToServer(QStringLiteral("NET_CONTROL_LOGOFF"));
  ASSERT_TRUE(seen.waitFor(QStringLiteral("ControlEnded(KIV4.OP1.studio)")));
  EXPECT_TRUE(events.waitFor(QStringLiteral("LoggedOff")));
  EXPECT_EQ(relay->State(), 2);
  pumpEvents(3 * kUnitMs);
  EXPECT_EQ(seen.count(QStringLiteral("ControlGranted")), 1);  // no new logon of its own
}

TEST_F(ClientFixture, ReconnectsOnItsOwnWhenTheServerComesBack) {
  auto relay = client(QStringLiteral("KIV4.OP1.studio"));
  ClientEvents seen(*relay);
  ASSERT_TRUE(seen.waitFor(QStringLiteral("ControlGranted")));
  server.StopListening();
  const HeldPort held(port);
  server.CloseConnections();
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Disconnected")));
  EXPECT_EQ(relay->State(), 1);
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Connecting"), 2));  // a failed attempt meanwhile
  ASSERT_TRUE(server.Listen(port));
  ASSERT_TRUE(seen.waitFor(QStringLiteral("ControlGranted"), 2));
  EXPECT_EQ(relay->State(), 3);
  EXPECT_EQ(events.events.count(QStringLiteral("LoggedOn(KIV4.OP1.studio@127.0.0.1)")), 2);
}

TEST_F(ClientFixture, NoServerAtTheAddress) {
  const ClosedPort closed;
  const quint16 nobody = closed.port();

  uNetControlClient once;
  ClientEvents onceSeen(once);
  once.Connect(QStringLiteral("127.0.0.1"), nobody, 1, -1, QStringLiteral("KIV4.OP1.studio"));
  ASSERT_TRUE(onceSeen.waitFor(QStringLiteral("Disconnected")));
  EXPECT_EQ(once.State(), 0);
  EXPECT_FALSE(once.SendToServer(QStringLiteral("SET_CURRENT_ITEM dropped")));

  uNetControlClient retrying;
  retrying.setTimeUnitMs(kUnitMs);
  ClientEvents retrySeen(retrying);
  retrying.Connect(QStringLiteral("127.0.0.1"), nobody, 1, 1, QStringLiteral("KIV4.OP1.studio"));
  ASSERT_TRUE(retrySeen.waitFor(QStringLiteral("Disconnected"), 3));
  EXPECT_EQ(retrying.State(), 1);
  EXPECT_EQ(onceSeen.events, (QStringList{QStringLiteral("Connecting"), QStringLiteral("Disconnected")}));
  retrying.Disconnect();
  EXPECT_EQ(retrying.State(), 0);
}

TEST_F(ClientFixture, WithoutRequestingControlItOnlyConnects) {
  auto watcher = client(QStringLiteral("watcher"), 0);
  ClientEvents seen(*watcher);
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Connected")));
  EXPECT_EQ(watcher->State(), 2);
  watcher->SendToServer(QStringLiteral("NET_CONTROL?"));
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Server(-Controller         : No controller connected)")));
  EXPECT_TRUE(events.events.isEmpty());
}

// The relay output sends a path line and its line in one go: a server that reset the link must not
// end it under the sender's feet. The send that meets the reset takes its line, the next takes
// nothing, and Disconnected comes afterwards from the event loop.
TEST_F(ClientFixture, ALinkResetByTheServerEndsAfterTheSendThatFoundIt) {
  QTcpServer raw;
  ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
  uNetControlClient relay;
  relay.setTimeUnitMs(kUnitMs);
  ClientEvents seen(relay);
  relay.Connect(QStringLiteral("127.0.0.1"), raw.serverPort(), 0, -1, QStringLiteral("KIV4.OP1.studio"));
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Connected")));
  ASSERT_TRUE(waitFor([&] { return raw.hasPendingConnections(); })) << "the client's connection";
  QTcpSocket* peer = raw.nextPendingConnection();
  const linger now{1, 0};
  ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
  peer->abort();  // RST

  bool sending = false, endedInsideSend = false;
  QObject::connect(&relay, &uNetControlClient::Disconnected, [&] { endedInsideSend |= sending; });
  // Sent without the event loop running, until the client sees that the link is gone.
  const QDeadlineTimer deadline(kPatienceMs);
  bool taken = true;
  while (taken && !deadline.hasExpired()) {
    sending = true;
    taken = relay.SendToServer(QStringLiteral("SET_CURRENT_ITEM ItemTitle=\"Song\""));
    sending = false;
    if (taken) QThread::yieldCurrentThread();
  }
  EXPECT_FALSE(taken) << "the sends never met the reset";
  EXPECT_FALSE(endedInsideSend);
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Disconnected")));
  EXPECT_EQ(relay.State(), 0);
}

// An ENDED the client did not ask for (it neither held control nor logged off) is no news: a
// refused relay goes on asking for control at its interval, and no end of control is told.
TEST_F(ClientFixture, AnEndedItDidNotAskForLeavesARefusedRelayAskingAgain) {
  QTcpServer raw;
  ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
  uNetControlClient relay;
  relay.setTimeUnitMs(kUnitMs);
  ClientEvents seen(relay);
  relay.Connect(QStringLiteral("127.0.0.1"), raw.serverPort(), 1, 1, QStringLiteral("KIV4.OP2.backup"));
  ASSERT_TRUE(waitFor([&] { return raw.hasPendingConnections(); })) << "the client's connection";
  QTcpSocket* peer = raw.nextPendingConnection();
  QByteArray received;
  auto logons = [&] {
    received += peer->readAll();
    return received.count("NET_CONTROL_LOGON KIV4.OP2.backup\r\n");
  };
  ASSERT_TRUE(waitFor([&] { return logons() == 1; }));
  // Refused, and straight after it an ENDED nobody asked for (as a server sends to every client
  // when its controller leaves).
  peer->write("NET_CONTROL_REFUSED KIV4.OP1.studio\r\nNET_CONTROL_ENDED\r\n");
  ASSERT_TRUE(seen.waitFor(QStringLiteral("ControlRefused(KIV4.OP1.studio)")));
  EXPECT_TRUE(waitFor([&] { return logons() == 2; })) << "the refused relay stopped asking for control";
  EXPECT_EQ(seen.count(QStringLiteral("ControlEnded(KIV4.OP2.backup)")), 0);
  EXPECT_EQ(relay.State(), 2);
}

TEST_F(ClientFixture, BothEndsOfTheLinkKeepAlive) {
  auto relay = client(QStringLiteral("KIV4.OP1.studio"));
  ClientEvents seen(*relay);
  ASSERT_TRUE(seen.waitFor(QStringLiteral("ControlGranted")));
  // While a line is still unacknowledged the kernel shows the retransmit timer instead, so the
  // keep-alive timers are looked for until both ends are quiet. The port came from the kernel:
  // another test's connection to a port it believes closed may be on it too, so what counts is a
  // connection whose two ends (server side and client side) both keep alive.
  QList<TcpEntry> entries;
  const bool keptAlive = waitFor([&] {
    entries = establishedOnPort(port);
    for (const TcpEntry& server : entries) {
      if (server.localPort != port || server.timer != 2) continue;
      for (const TcpEntry& client : entries)
        if (client.localPort == server.remotePort && client.remotePort == port && client.timer == 2) return true;
    }
    return false;
  });
  std::string seenEntries;
  for (const TcpEntry& e : entries)
    seenEntries += std::to_string(e.localPort) + " to " + std::to_string(e.remotePort) + ", timer " +
                   std::to_string(e.timer) + "\n";
  EXPECT_TRUE(keptAlive) << seenEntries;
}

TEST_F(ClientFixture, ConnectAndDisconnectCyclesLeaveNothingBehind) {
  const int before = openDescriptors();
  uNetControlClient relay;
  ClientEvents seen(relay);
  const int cycles = floodCycles(200);
  for (int i = 1; i <= cycles; ++i) {
    relay.Connect(QStringLiteral("127.0.0.1"), port, 1, 1, QStringLiteral("KIV4.OP1.studio"));
    ASSERT_TRUE(seen.waitFor(QStringLiteral("ControlGranted"), i)) << i;
    relay.Disconnect();
  }
  EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0 && openDescriptors() <= before; }))
      << server.connectionCount() << " connections, " << openDescriptors() - before << " descriptors more";
  EXPECT_EQ(events.events.count(QStringLiteral("LoggedOff")), cycles);
}

// A server that sends without pause is served a few lines per pass of the event loop: other work
// of the program (here a timer that was due from the first line on) has its turn long before the
// burst is through, and the burst still arrives whole and in order.
TEST_F(ClientFixture, AServerThatSendsWithoutPauseHoldsUpNoOtherWork) {
  QTcpServer raw;
  ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
  uNetControlClient relay;
  ClientEvents seen(relay);
  relay.Connect(QStringLiteral("127.0.0.1"), raw.serverPort(), 0, -1, QStringLiteral("KIV4.OP1.studio"));
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Connected")));
  ASSERT_TRUE(waitFor([&] { return raw.hasPendingConnections(); }));
  QTcpSocket* peer = raw.nextPendingConnection();
  constexpr int kBurst = 5000;
  QByteArray burst;
  for (int i = 0; i < kBurst; ++i) burst += "-line " + QByteArray::number(i) + "\r\n";
  // The whole burst is in the client's socket before the client reads any of it.
  peer->write(burst);
  while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(kPatienceMs)) {
  }
  ASSERT_EQ(peer->bytesToWrite(), 0);
  QStringList lines;
  int linesAtOtherWork = -1;
  QObject::connect(&relay, &uNetControlClient::MessageFromServer, [&](const QString& line) {
    if (lines.isEmpty()) QTimer::singleShot(0, [&] { linesAtOtherWork = int(lines.size()); });
    lines << line;
  });
  ASSERT_TRUE(waitFor([&] { return lines.size() == kBurst; })) << lines.size();
  ASSERT_GE(linesAtOtherWork, 1);
  EXPECT_LT(linesAtOtherWork, kBurst / 10) << "the other work waited behind the burst";
  for (int i = 0; i < kBurst; ++i) ASSERT_EQ(lines[i], QStringLiteral("-line %1").arg(i));
}

// Lines that a server sends just before it closes the link are all handled, in order, before the
// link's end is reported, however many passes of the event loop they take.
TEST_F(ClientFixture, LinesSentJustBeforeTheServerClosesAreHandledFirst) {
  QTcpServer raw;
  ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
  uNetControlClient relay;
  ClientEvents seen(relay);
  relay.Connect(QStringLiteral("127.0.0.1"), raw.serverPort(), 0, -1, QStringLiteral("KIV4.OP1.studio"));
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Connected")));
  ASSERT_TRUE(waitFor([&] { return raw.hasPendingConnections(); }));
  QTcpSocket* peer = raw.nextPendingConnection();
  QStringList expected{QStringLiteral("Connecting"), QStringLiteral("Connected")};
  QByteArray lines;
  for (int i = 0; i < 40; ++i) {
    lines += "-line " + QByteArray::number(i) + "\r\n";
    expected << QStringLiteral("Server(-line %1)").arg(i);
  }
  expected << QStringLiteral("Disconnected");
  peer->write(lines);
  peer->disconnectFromHost();
  ASSERT_TRUE(seen.waitFor(QStringLiteral("Disconnected")));
  EXPECT_EQ(seen.events.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
}

// A server that sends faster than its lines are handled: what waits stays in the system's buffers,
// where TCP holds the server back, and never piles up in the program.
TEST(ClientFlood, WhatAServerSendsFasterThanItIsHandledStaysOutOfTheProgram) {
  FloodingControlServer server(QStringLiteral("answers"));
  ASSERT_NE(server.port, 0);
  uNetControlClient client;
  qint64 handled = 0;
  QObject::connect(&client, &uNetControlClient::MessageFromServer, [&] { ++handled; });
  client.Connect(QStringLiteral("127.0.0.1"), server.port, 0, -1, QStringLiteral("KIV4.OP1.studio"));
  const qint64 lineBytes = QByteArray("-Controller         : Somebody Else\r\n").size();
  // The system's buffers on both ends of a loopback connection hold a few MiB at most.
  constexpr qint64 kInFlightBound = 32 * 1024 * 1024;
  qint64 sent = 0;
  ASSERT_TRUE(waitFor([&] {
    sent = server.sent();
    return handled >= 200000 || sent - handled * lineBytes > kInFlightBound;
  })) << handled
      << " handled";
  EXPECT_LE(sent - handled * lineBytes, kInFlightBound) << "sent " << sent << ", handled " << handled;
}

}  // namespace
}  // namespace kestrune::test
