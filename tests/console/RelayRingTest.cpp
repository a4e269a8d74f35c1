// Copies of the program whose relays feed each other in a ring: service windows with their real
// control servers and relay outputs on loopback. A line that comes back to the service that
// passed it on stops there; a studio that logs on at any copy of the ring gets control, and its
// lines go round the ring once.
#include <gtest/gtest.h>

#include "ConsoleTestSupport.h"
#include "controllink/uNetControlClient.h"
#include "controllink/uNetControlServer.h"
#include "outputs/broadcast/cKIVRelayOutput.h"
#include "platform/EventWait.h"
#include "support/DebugCapture.h"
#include "support/Patience.h"

namespace kestrune::test {
namespace {

constexpr int kUnitMs = 20;  // one "second" of the relay clients' retry interval

QString item(const QString& title) {
  return QStringLiteral("AppVer=\"4.0\" Reference=\"R-%1\" ItemType=\"7\" ItemTitle=\"%1\"").arg(title);
}

QString statusOf(const cKIVRelayOutput& relay, qint32* colour = nullptr) {
  qint32 c = 0;
  const QString text = relay.GetStatusString(c);
  if (colour) *colour = c;
  return text;
}

class RelayRing : public ConsoleTest {
 protected:
  void SetUp() override {
    seedService(1, QStringLiteral("Radio A"), {{QStringLiteral("OlvaneTCPControlPort"), 1}});
    seedService(2, QStringLiteral("Radio B"), {{QStringLiteral("OlvaneTCPControlPort"), 2}});
    a = &open(1);
    b = std::make_unique<ServiceConsole>(&viewB, testOptions());
    b->ServiceNumber = 2;
    b->Form_Load();
    ASSERT_TRUE(a->controlServer().isListening());
    ASSERT_TRUE(b->controlServer().isListening());
  }
  void TearDown() override { b.reset(); }

  // A relay of `from`'s service to the control server on `port`.
  std::shared_ptr<cKIVRelayOutput> relay(ServiceConsole& from, quint16 port) {
    auto r = std::make_shared<cKIVRelayOutput>();
    r->NetControlClient()->setTimeUnitMs(kUnitMs);
    r->overrideTcpPort(port);
    from.ServiceInfo()->AddKIVRelayOutput(r);
    r->StartOutput(nullptr);
    return r;
  }
  // How often a service window started to handle `line`.
  static int handled(const QString& log, int service, const QString& line) {
    return int(
        log.count(QStringLiteral("Started MessageFromController (%1) :").arg(service) + line + QLatin1Char('\n')) +
        log.count(QStringLiteral("Started MessageFromController (%1) :").arg(service) + line + QLatin1Char('\r')));
  }

  ServiceConsole* a = nullptr;
  RecordingView viewB;
  std::unique_ptr<ServiceConsole> b;
};

TEST_F(RelayRing, ARingIsFoundAtEachCopyAndAStudioGetsControlAtEitherWithItsLinesGoingOnce) {
  DebugCapture debug;
  // B's relay starts once A's controls B, so the probe of B's logon finds no way on: the one of
  // A's logon goes round twice and finds the ring at both copies.
  auto toB = relay(*a, b->controlServer().boundPort());
  ASSERT_TRUE(waitFor([&] { return toB->HoldsControl(); }));
  auto toA = relay(*b, a->controlServer().boundPort());
  ASSERT_TRUE(waitFor([&] { return a->controlServer().controllerYields() && b->controlServer().controllerYields(); }));
  ASSERT_TRUE(
      waitFor([&] { return statusOf(*toB) == QStringLiteral("Relay loop") && statusOf(*toA) == "Relay loop"; }));
  qint32 colour = 0;
  statusOf(*toB, &colour);
  EXPECT_EQ(colour, 255);
  a->ServiceInfo()->UpdateOutputs(updatemode::Periodic);  // an update does not hide it
  EXPECT_EQ(statusOf(*toB), QStringLiteral("Relay loop"));

  // A studio logs on at A: B's relay gives way. The studio's lines go A to B, once each.
  uNetControlClient studio;
  studio.Connect(QStringLiteral("127.0.0.1"), a->controlServer().boundPort(), 1, -1, QStringLiteral("Studio A"));
  ASSERT_TRUE(waitFor([&] { return studio.State() == 3; }));
  const QString items =
      QStringLiteral("SET LOG CURRENTITEMS,") + item("Night Bus") + QLatin1Char(',') + item("Morning");
  const QString presenter = QStringLiteral("SET_PRESENTER PRESENTER=amy FULLNAME=\"Amy\"");
  const QString show = QStringLiteral("SET_SHOW SHOW=late TITLE=\"Late Show\"");
  for (const QString& line : {items, presenter, show}) studio.SendToServer(line);
  ASSERT_TRUE(waitFor([&] { return b->ServiceInfo()->ShowTitle == QStringLiteral("Late Show"); }));
  EXPECT_EQ(b->ServiceInfo()->CurrentItem()->itemTitle, QStringLiteral("Night Bus"));
  ASSERT_TRUE(waitFor([&] { return toA->LastShowMessage() == show; }));

  // The studio leaves: B's relay takes A back and sends A its lines again, which stop there.
  studio.Disconnect();
  ASSERT_TRUE(waitFor([&] { return toA->HoldsControl() && a->controlServer().controllerYields(); }));
  pumpEvents(20 * kUnitMs);  // long enough for a ring to go round many times
  QString log = debug.text();
  for (const QString& line : {items, presenter, show}) {
    EXPECT_EQ(handled(log, 1, line), 2) << line.toStdString();  // from the studio, and back once
    EXPECT_EQ(handled(log, 2, line), 1) << line.toStdString();
  }
  EXPECT_EQ(a->ServiceInfo()->ShowTitle, QStringLiteral("Late Show"));

  // A studio at B: A's relay gives way, and its item reaches A through B's relay.
  uNetControlClient other;
  other.Connect(QStringLiteral("127.0.0.1"), b->controlServer().boundPort(), 1, -1, QStringLiteral("Studio B"));
  ASSERT_TRUE(waitFor([&] { return other.State() == 3; }));
  const QString next = QStringLiteral("SET_CURRENT_ITEM ") + item("Drive Time");
  other.SendToServer(next);
  ASSERT_TRUE(waitFor([&] { return a->ServiceInfo()->CurrentItem()->itemTitle == QStringLiteral("Drive Time"); }));
  EXPECT_EQ(b->ServiceInfo()->CurrentItem()->itemTitle, QStringLiteral("Drive Time"));
  pumpEvents(20 * kUnitMs);
  log = debug.text();
  EXPECT_EQ(handled(log, 1, next), 1);
  EXPECT_EQ(handled(log, 2, next), 1);
  // Said once per copy and controller: the first ring, and B's relay back at A after the studio.
  EXPECT_EQ(
      log.count(QStringLiteral("Relay loop at service 1: what it passes on through relay output 1 comes back from "
                               "KIV4.OP1.")),
      2)
      << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("Relay loop at service 2: ")), 1) << log.toStdString();
}

TEST_F(RelayRing, ACopyThatKnowsNoPathLinesPassesThemOnAndTheRingStillStops) {
  // An older copy between A's relay and A: it takes the path line for an unknown command and, as
  // it does with every line of its controller, passes it on to its own relay unchanged.
  uNetControlServer older;
  ASSERT_TRUE(older.Listen(0));
  uNetControlClient olderRelay;
  olderRelay.setTimeUnitMs(kUnitMs);
  QStringList olderGot;
  QObject::connect(&older, &uNetControlServer::MessageFromController, [&](const QString& line) {
    olderGot << line;
    olderRelay.SendToServer(line);
  });
  olderRelay.Connect(QStringLiteral("127.0.0.1"), a->controlServer().boundPort(), 1, 0, QStringLiteral("KIV4.OP1.old"));
  ASSERT_TRUE(waitFor([&] { return olderRelay.State() == 3; }));
  auto toOlder = relay(*a, older.boundPort());
  ASSERT_TRUE(waitFor([&] { return toOlder->HoldsControl(); }));

  DebugCapture debug;
  const QString show = QStringLiteral("SET_SHOW SHOW=late TITLE=\"Late Show\"");
  a->SetKIVInformation(show);  // typed into A's manual entry window
  ASSERT_TRUE(waitFor([&] { return statusOf(*toOlder) == QStringLiteral("Relay loop"); }));
  pumpEvents(20 * kUnitMs);
  ASSERT_EQ(olderGot.size(), 2);
  EXPECT_TRUE(olderGot[0].startsWith(QStringLiteral("KIV_RELAY_PATH "))) << olderGot[0].toStdString();
  EXPECT_EQ(olderGot[1], show);  // the line itself unchanged
  EXPECT_EQ(handled(debug.text(), 1, show), 2);
  EXPECT_EQ(debug.text().count(QStringLiteral("Relay loop at service 1: ")), 1);
  EXPECT_TRUE(a->controlServer().controllerYields());

  // A studio logs on at A: the older copy's relay gives way.
  uNetControlClient studio;
  studio.Connect(QStringLiteral("127.0.0.1"), a->controlServer().boundPort(), 1, -1, QStringLiteral("Studio A"));
  ASSERT_TRUE(waitFor([&] { return studio.State() == 3; }));
}

}  // namespace
}  // namespace kestrune::test
