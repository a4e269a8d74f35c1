// Many connections at once and many in a row: nothing may stay behind, and idle connections may
// never keep the controller out.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <memory>
#include <vector>

#include "LinkPeers.h"
#include "platform/EventWait.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

TEST(ControlServerFlood, ConnectsAndClosesLeaveNoSocketBehind) {
  uNetControlServer server;
  ServerEvents events(server);
  ASSERT_TRUE(server.Listen(0));
  const quint16 port = server.boundPort();
  const int before = openDescriptors();
  const qsizetype objectsBefore = server.findChildren<QObject*>().size();
  const int cycles = floodCycles(1000);
  constexpr int kBatch = 50;
  for (int done = 0; done < cycles; done += kBatch) {
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < kBatch && done + i < cycles; ++i) peers.push_back(std::make_unique<RawPeer>(port, false));
    ASSERT_TRUE(waitFor([&] {
      for (auto& p : peers)
        if (!p->connected()) return false;
      return true;
    }));
    // Some say something first: a built-in, half a line, a logon.
    for (size_t i = 0; i < peers.size(); ++i) {
      if (i % 5 == 1) peers[i]->line("LIST");
      if (i % 5 == 2) peers[i]->send("SET_CURRENT_ITEM half a li");
      if (i % 5 == 3) peers[i]->line("NET_CONTROL_LOGON flood");
    }
    for (size_t i = 0; i < peers.size(); ++i) i % 2 ? peers[i]->abort() : peers[i]->close();
    peers.clear();
  }
  EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0 && openDescriptors() <= before; }, 20000))
      << server.connectionCount() << " connections, " << openDescriptors() - before << " descriptors more";
  EXPECT_TRUE(waitFor([&] { return server.findChildren<QObject*>().size() == objectsBefore; }));
  EXPECT_FALSE(server.hasController());
  EXPECT_EQ(events.events.count(QStringLiteral("LoggedOff")), events.events.size() / 2);
  // Still serving.
  RawPeer last(port);
  EXPECT_EQ(last.ask("NET_CONTROL_LOGON Studio A", 1), QStringList{QStringLiteral("NET_CONTROL_GRANTED")});
}

// A plain blocking socket: the line goes out whole, then the connection ends at once, before the
// server has read it: a close (FIN) or a reset (SO_LINGER 0, RST). The server's reply then meets a
// connection that is gone, on the first write or on a later one.
void sendAndEnd(quint16 port, const QByteArray& line, bool reset) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const QByteArray bytes = line + "\r\n";
  ASSERT_EQ(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
  if (reset) {
    const linger now{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  ::close(fd);
}

TEST(ControlServerFlood, PeersThatCloseOrResetRightAfterEachBuiltInLeaveTheServerServing) {
  uNetControlServer server;
  ServerEvents events(server);
  // As the service window does: a logon is answered with a second line.
  QObject::connect(&server, &uNetControlServer::ControllerLoggedOn,
                   [&] { server.SendToController(QStringLiteral("GET_INFORMATION")); });
  ASSERT_TRUE(server.Listen(0));
  const quint16 port = server.boundPort();
  const QByteArray builtIns[] = {"HELP",     "LIST",         "SERVICE_NAME?",       "STATUS?",
                                 "VERSION?", "NET_CONTROL?", "NET_CONTROL_LOGON x", "NET_CONTROL_LOGOFF",
                                 "help"};
  const int rounds = floodCycles(40);
  for (int round = 0; round < rounds; ++round) {
    for (const QByteArray& line : builtIns) {
      for (bool reset : {false, true}) {
        sendAndEnd(port, line, reset);
        // Now and then several pile up before the server sees any of them.
        if ((round + int(reset)) % 3 != 0) QCoreApplication::processEvents();
      }
    }
  }
  EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0; }, 20000)) << server.connectionCount();
  EXPECT_FALSE(server.hasController());
  EXPECT_EQ(events.events.count(QStringLiteral("LoggedOff")), events.events.size() / 2);
  RawPeer last(port);
  EXPECT_EQ(last.ask("NET_CONTROL_LOGON Studio A", 2), QStringList({"NET_CONTROL_GRANTED", "GET_INFORMATION"}));
}

// A client that asks without pause is served in turn with the others: the controller's line and
// another service's question, sent once the server is busy with its burst, are handled long
// before the burst is through, and the burst is still answered whole and in order.
TEST(ControlServerFlood, AClientThatAsksWithoutPauseHoldsUpNeitherTheControllerNorAnotherService) {
  uNetControlServer service, otherService;
  ServerEvents events(service), otherEvents(otherService);
  ASSERT_TRUE(service.Listen(0));
  ASSERT_TRUE(otherService.Listen(0));
  RawPeer controller(service.boundPort());
  ASSERT_EQ(controller.ask("NET_CONTROL_LOGON Studio A", 1), QStringList{QStringLiteral("NET_CONTROL_GRANTED")});
  RawPeer asker(otherService.boundPort());
  RawPeer stranger(service.boundPort());
  ASSERT_TRUE(asker.connected() && stranger.connected());

  constexpr int kBurst = 3000;
  int answered = 0, answeredAtControllerLine = -1, answeredAtOtherService = -1;
  QObject::connect(&service, &uNetControlServer::HelpRequested, [&](QString& text) {
    text = QStringLiteral("-help %1\r\n").arg(answered++);
    if (answered == 1) {  // the server is busy with the burst now
      controller.line("SET_CURRENT_ITEM Title=now");
      asker.line("SERVICE_NAME?");
    }
  });
  events.onMessage = [&](const QString&) { answeredAtControllerLine = answered; };
  QObject::connect(&otherService, &uNetControlServer::ServiceNameRequested,
                   [&](QString&) { answeredAtOtherService = answered; });
  QByteArray burst;
  for (int i = 0; i < kBurst; ++i) burst += "HELP\r\n";
  stranger.send(burst);

  ASSERT_TRUE(stranger.waitForLines(kBurst, 20000)) << stranger.lines.size();
  ASSERT_TRUE(asker.waitForLines(1));
  EXPECT_EQ(asker.lines, QStringList{QStringLiteral("-Service Name       : Radio One")});
  ASSERT_GE(answeredAtControllerLine, 1);
  ASSERT_GE(answeredAtOtherService, 1);
  EXPECT_LT(answeredAtControllerLine, kBurst / 10) << "the controller's line waited behind the burst";
  EXPECT_LT(answeredAtOtherService, kBurst / 10) << "the other service waited behind the burst";
  for (int i = 0; i < kBurst; ++i) ASSERT_EQ(stranger.lines[i], QStringLiteral("-help %1").arg(i));
}

TEST(ControlServerFlood, IdleConnectionsNeverKeepTheControllerOut) {
  uNetControlServer server;
  ASSERT_TRUE(server.Listen(0));
  const quint16 port = server.boundPort();
  std::vector<std::unique_ptr<RawPeer>> idle;
  auto closedByServer = [&] {
    return int(std::count_if(idle.begin(), idle.end(),
                             [](auto& p) { return p->socket().state() == QAbstractSocket::UnconnectedState; }));
  };
  // Silent connections, in batches small enough for the listen backlog; each batch accepted
  // (or made room for) before the next.
  auto addIdle = [&](int count) {
    while (count > 0) {
      const int batch = std::min(count, 20);
      for (int i = 0; i < batch; ++i) idle.push_back(std::make_unique<RawPeer>(port, false));
      count -= batch;
      if (!waitFor([&] {
            return server.connectionCount() + closedByServer() >= int(idle.size()) - int(server.hasController());
          }))
        return false;
    }
    return true;
  };
  const int extra = 50;
  ASSERT_TRUE(addIdle(uNetControlServer::kMaxConnections + extra)) << server.connectionCount();
  ASSERT_TRUE(waitFor([&] { return closedByServer() == extra; })) << closedByServer();
  // The oldest made room.
  EXPECT_EQ(idle.front()->socket().state(), QAbstractSocket::UnconnectedState);
  EXPECT_TRUE(idle.back()->connected());

  RawPeer controller(port);
  EXPECT_EQ(controller.ask("NET_CONTROL_LOGON Studio A", 1), QStringList{QStringLiteral("NET_CONTROL_GRANTED")});
  EXPECT_LE(server.connectionCount(), uNetControlServer::kMaxConnections);
  // More arrivals never push the controller out.
  ASSERT_TRUE(addIdle(uNetControlServer::kMaxConnections));
  EXPECT_TRUE(server.hasController());
  EXPECT_EQ(controller.ask("NET_CONTROL?", 1), QStringList{QStringLiteral("-Controller         : Studio A")});
  idle.clear();
  EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 1; }));
}

// A client that sends questions faster than they are answered: what it has sent and is not yet
// answered stays in the system's buffers, where TCP holds the client back, and never piles up in
// the program (without a bound a stranger's flood took the program to 23.9 GB).
TEST(ControlServerFlood, WhatAClientSendsFasterThanItIsServedStaysOutOfTheProgram) {
  uNetControlServer server;
  ServerEvents events(server);
  ASSERT_TRUE(server.Listen(0));
  qint64 answered = 0;
  QObject::connect(&server, &uNetControlServer::ServiceNameRequested, [&](QString&) { ++answered; });
  const QByteArray question = "SERVICE_NAME?\n";
  QProcess flood;
  flood.start(QStringLiteral("/usr/bin/python3"),
              {sourceDir() + QStringLiteral("/tests/controllink/flooding_client.py"),
               QString::number(server.boundPort()), QString::fromLatin1(question.trimmed())});
  ASSERT_TRUE(flood.waitForStarted(kPatienceMs));
  qint64 sent = 0;
  auto readSent = [&] {
    while (flood.canReadLine()) {
      const QByteArray line = flood.readLine().trimmed();
      if (line.startsWith("sent ")) sent = line.mid(5).toLongLong();
    }
  };
  // The system's buffers on both ends of a loopback connection hold a few MiB at most.
  constexpr qint64 kInFlightBound = 32 * 1024 * 1024;
  const bool served = waitFor([&] {
    readSent();
    return answered >= 200000 || sent - answered * question.size() > kInFlightBound;
  });
  readSent();
  flood.kill();
  flood.waitForFinished(kPatienceMs);
  ASSERT_TRUE(served) << answered << " answered";
  EXPECT_LE(sent - answered * question.size(), kInFlightBound) << "sent " << sent << ", answered " << answered;
}

}  // namespace
}  // namespace kestrune::test
