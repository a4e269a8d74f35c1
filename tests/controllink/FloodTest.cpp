// Many connections at once and many in a row: nothing may stay behind, and idle connections may
// never keep the controller out.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "LinkPeers.h"
#include "platform/EventWait.h"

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
      if (!waitFor([&] { return server.connectionCount() + closedByServer() >= int(idle.size()) - int(server.hasController()); }))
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

}  // namespace
}  // namespace kestrune::test
