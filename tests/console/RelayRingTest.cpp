// Copies of the program whose relays feed each other in a ring: service windows with their real
// control servers and relay outputs on loopback. A line that comes back to the service that
// passed it on stops there; a studio still gets control and its items through the chain.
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
    return int(log.count(QStringLiteral("Started MessageFromController (%1) :").arg(service) + line + QLatin1Char('\n')) +
               log.count(QStringLiteral("Started MessageFromController (%1) :").arg(service) + line + QLatin1Char('\r')));
  }

  ServiceConsole* a = nullptr;
  RecordingView viewB;
  std::unique_ptr<ServiceConsole> b;
};

TEST_F(RelayRing, ALineThatComesBackStopsOnceAndAStudioStillGetsControlAndItsItemThrough) {
  DebugCapture debug;
  uNetControlClient studio;
  studio.Connect(QStringLiteral("127.0.0.1"), a->controlServer().boundPort(), 1, -1, QStringLiteral("Studio A"));
  ASSERT_TRUE(waitFor([&] { return studio.State() == 3; }));
  auto toB = relay(*a, b->controlServer().boundPort());
  auto toA = relay(*b, a->controlServer().boundPort());
  ASSERT_TRUE(waitFor([&] { return toB->HoldsControl() && toA->Status() == 5; }));  // refused: the studio has A

  // The studio's lines reach B through A's relay; B's relay remembers them on its way back.
  const QString items = QStringLiteral("SET LOG CURRENTITEMS,") + item("Night Bus") + QLatin1Char(',') + item("Morning");
  const QString presenter = QStringLiteral("SET_PRESENTER PRESENTER=amy FULLNAME=\"Amy\"");
  const QString show = QStringLiteral("SET_SHOW SHOW=late TITLE=\"Late Show\"");
  for (const QString& line : {items, presenter, show}) studio.SendToServer(line);
  ASSERT_TRUE(waitFor([&] { return b->ServiceInfo()->ShowTitle == QStringLiteral("Late Show"); }));
  EXPECT_EQ(b->ServiceInfo()->CurrentItem()->itemTitle, QStringLiteral("Night Bus"));
  ASSERT_TRUE(waitFor([&] { return toA->LastShowMessage() == show; }));

  // The studio leaves: B's relay takes control of A and sends A its own lines back. They stop
  // there, said once; B's relay loses control, so A is free again.
  studio.Disconnect();
  ASSERT_TRUE(waitFor([&] { return statusOf(*toB) == QStringLiteral("Relay loop"); }));
  ASSERT_TRUE(waitFor([&] { return !a->controlServer().hasController(); }));
  pumpEvents(20 * kUnitMs);  // long enough for a ring to go round many times
  const QString log = debug.text();
  // The first line back ended the relay's control, so the two behind it are not taken at all.
  EXPECT_EQ(handled(log, 1, items), 2);  // from the studio, and back once
  EXPECT_EQ(handled(log, 1, presenter), 1);
  EXPECT_EQ(handled(log, 1, show), 1);
  for (const QString& line : {items, presenter, show}) EXPECT_EQ(handled(log, 2, line), 1) << line.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("Relay loop: ")), 1) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Relay loop: a line that this service passed on through relay output 1 "
                                          "came back from KIV4.OP1.")))
      << log.toStdString();
  qint32 colour = 0;
  EXPECT_EQ(statusOf(*toB, &colour), QStringLiteral("Relay loop"));
  EXPECT_EQ(colour, 255);
  a->ServiceInfo()->UpdateOutputs(updatemode::Periodic);  // an update does not hide it
  EXPECT_EQ(statusOf(*toB), QStringLiteral("Relay loop"));
  EXPECT_EQ(toA->Status(), 5);
  EXPECT_TRUE(toB->HoldsControl());  // A still feeds B: the chain from a studio at A works

  // The studio logs on again and its item goes through A to B; the copy of it that B's relay
  // sends back is not taken by A, whose controller is the studio.
  uNetControlClient again;
  again.Connect(QStringLiteral("127.0.0.1"), a->controlServer().boundPort(), 1, -1, QStringLiteral("Studio A"));
  ASSERT_TRUE(waitFor([&] { return again.State() == 3; }));
  const QString next = QStringLiteral("SET_CURRENT_ITEM ") + item("Drive Time");
  again.SendToServer(next);
  ASSERT_TRUE(waitFor([&] { return b->ServiceInfo()->CurrentItem()->itemTitle == QStringLiteral("Drive Time"); }));
  EXPECT_EQ(a->ServiceInfo()->CurrentItem()->itemTitle, QStringLiteral("Drive Time"));
  pumpEvents(10 * kUnitMs);
  EXPECT_EQ(handled(debug.text(), 1, next), 1);
  EXPECT_EQ(handled(debug.text(), 2, next), 1);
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
  EXPECT_EQ(debug.text().count(QStringLiteral("Relay loop: ")), 1);
  EXPECT_FALSE(a->controlServer().hasController());
}

}  // namespace
}  // namespace kestrune::test
