// Copies of the program whose relays feed each other in a ring: service windows with their real
// control servers and relay outputs on loopback. A line that comes back to the service that
// passed it on stops there; a studio that logs on at any copy of the ring gets control, and its
// lines go round the ring once.
#include <gtest/gtest.h>

#include <QTcpServer>

#include "ConsoleTestSupport.h"
#include "controllink/RelayPath.h"
#include "controllink/uNetControlClient.h"
#include "controllink/uNetControlServer.h"
#include "outputs/relay/cKIVRelayOutput.h"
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

  // A stranger's logon at the control server on `port` is refused.
  static bool refusedAt(quint16 port) {
    uNetControlClient stranger;
    bool refused = false, granted = false;
    QObject::connect(&stranger, &uNetControlClient::ControlRefused, [&] { refused = true; });
    QObject::connect(&stranger, &uNetControlClient::ControlGranted, [&] { granted = true; });
    stranger.Connect(QStringLiteral("127.0.0.1"), port, 1, -1, QStringLiteral("Stranger"));
    waitFor([&] { return refused || granted; });
    return refused && !granted;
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
  // The ring is open now: A's relay brings B the studio's lines and gives way to no one.
  ASSERT_TRUE(waitFor([&] { return !toA->HoldsControl(); }));
  EXPECT_FALSE(b->controlServer().controllerYields());
  EXPECT_TRUE(refusedAt(b->controlServer().boundPort()));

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

// A main studio and its backup set up from one disk image: one machine id, one user, one machine
// root, and the same service number. A chain from main to backup is no ring.
TEST_F(RelayRing, TwoCopiesFromOneImageRelayInAChainAndEveryLineArrives) {
  DebugCapture debug;
  RecordingView viewBackup;
  auto backup = std::make_unique<ServiceConsole>(&viewBackup, testOptions());
  backup->ServiceNumber = 1;
  backup->Form_Load();
  ASSERT_TRUE(backup->controlServer().isListening());
  EXPECT_NE(backup->relayIdentity(), a->relayIdentity());
  auto toBackup = relay(*a, backup->controlServer().boundPort());
  ASSERT_TRUE(waitFor([&] { return toBackup->HoldsControl(); }));

  uNetControlClient studio;
  studio.Connect(QStringLiteral("127.0.0.1"), a->controlServer().boundPort(), 1, -1, QStringLiteral("Studio A"));
  ASSERT_TRUE(waitFor([&] { return studio.State() == 3; }));
  const QStringList titles{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
  for (const QString& title : titles) {
    studio.SendToServer(QStringLiteral("SET_CURRENT_ITEM ") + item(title));
    ASSERT_TRUE(waitFor([&] {
      return backup->ServiceInfo()->CurrentItem() && backup->ServiceInfo()->CurrentItem()->itemTitle == title;
    })) << title.toStdString();
  }
  const QString log = debug.text();
  for (const QString& title : titles)  // once at main, once at the backup (both service 1)
    EXPECT_EQ(handled(log, 1, QStringLiteral("SET_CURRENT_ITEM ") + item(title)), 2) << title.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Relay loop"))) << log.toStdString();
  EXPECT_EQ(statusOf(*toBackup), QStringLiteral("OK"));
}

// Paths near the hop limit, and paths that name a service by a relay that feeds no one: what is
// stopped goes no further, and the controller that brought it keeps control.
TEST_F(RelayRing, APathAtTheHopLimitOrNamingAnIdleRelayStopsWithoutHandingControlToAStranger) {
  auto toB = relay(*a, b->controlServer().boundPort());
  ASSERT_TRUE(waitFor([&] { return toB->HoldsControl(); }));
  uNetControlClient studio;
  studio.Connect(QStringLiteral("127.0.0.1"), a->controlServer().boundPort(), 1, -1, QStringLiteral("Studio A"));
  ASSERT_TRUE(waitFor([&] { return studio.State() == 3; }));
  auto foreignPath = [](int hops) {
    QStringList path;
    for (int i = 0; i < hops; ++i) path << QStringLiteral("%1.1").arg(i, 12, 16, QLatin1Char('0'));
    return path.join(QLatin1Char(','));
  };
  auto show = [](int n) { return QStringLiteral("SET_SHOW SHOW=s%1 TITLE=\"Show %1\"").arg(n); };
  auto showAt = [](ServiceConsole& c) { return c.ServiceInfo()->ShowTitle; };

  struct Case {
    int hops;       // foreign hops the line comes with to A
    bool atA, atB;  // handled there (A adds a hop of its own on the way to B)
  };
  const Case cases[] = {{30, true, true}, {31, true, false}, {32, false, false}, {40, false, false}};
  int n = 0;
  for (const Case& c : cases) {
    const QString before = showAt(*b);
    studio.SendToServer(controller::RelayPath::pathLine(foreignPath(c.hops)));
    studio.SendToServer(show(++n));
    // A marker line after it: once it has arrived, the line before it has been dealt with.
    const QString marker = QStringLiteral("SET_PRESENTER PRESENTER=p%1 FULLNAME=\"P%1\"").arg(n);
    studio.SendToServer(marker);
    ASSERT_TRUE(waitFor([&] { return b->ServiceInfo()->PresenterFullName == QStringLiteral("P%1").arg(n); })) << c.hops;
    EXPECT_EQ(showAt(*a) == QStringLiteral("Show %1").arg(n), c.atA) << c.hops;
    EXPECT_EQ(showAt(*b) == QStringLiteral("Show %1").arg(n), c.atB) << c.hops;
    if (!c.atB) {
      EXPECT_EQ(showAt(*b), before) << c.hops;
    }
  }

  // Probes that name B by its own hop through a relay it does not have, or that are too long:
  // B stops them, and A's relay keeps control of B.
  studio.SendToServer(controller::RelayPath::probeLine(b->relayIdentity() + QStringLiteral(".1")));
  studio.SendToServer(controller::RelayPath::probeLine(foreignPath(31)));
  studio.SendToServer(QStringLiteral("SET_PRESENTER PRESENTER=end FULLNAME=\"End\""));
  ASSERT_TRUE(waitFor([&] { return b->ServiceInfo()->PresenterFullName == QStringLiteral("End"); }));
  EXPECT_FALSE(b->controlServer().controllerYields());
  EXPECT_FALSE(a->controlServer().controllerYields());
  EXPECT_TRUE(refusedAt(b->controlServer().boundPort()));
  EXPECT_TRUE(toB->HoldsControl());
  EXPECT_NE(statusOf(*toB), QStringLiteral("Relay loop"));
}

// A plain chain from A to B, no ring: a client that controls A and brings a probe or a line that
// names A's own hop (replayed, or made up) is no ring's relay. A keeps it as its controller, a
// stranger is refused, and nothing of the stranger's reaches B.
TEST_F(RelayRing, AClientThatNamesThisCopysHopInAChainHandsControlToNoStranger) {
  auto toB = relay(*a, b->controlServer().boundPort());
  ASSERT_TRUE(waitFor([&] { return toB->HoldsControl(); }));
  uNetControlClient studio;
  studio.Connect(QStringLiteral("127.0.0.1"), a->controlServer().boundPort(), 1, -1, QStringLiteral("Studio A"));
  ASSERT_TRUE(waitFor([&] { return studio.State() == 3; }));
  const QString ownHop = a->relayIdentity() + QStringLiteral(".1");
  int n = 0;
  for (const QString& naming : {controller::RelayPath::probeLine(ownHop),
                                controller::RelayPath::probeLine(ownHop + QStringLiteral(",0123456789ab.1")),
                                controller::RelayPath::pathLine(ownHop)}) {
    SCOPED_TRACE(naming.toStdString());
    studio.SendToServer(naming);
    if (naming.startsWith(QLatin1String(controller::kRelayPathCommand)))
      studio.SendToServer(QStringLiteral("SET_SHOW SHOW=back TITLE=\"Came back\""));
    const QString marker = QStringLiteral("SET_PRESENTER PRESENTER=p%1 FULLNAME=\"P%1\"").arg(++n);
    studio.SendToServer(marker);
    ASSERT_TRUE(waitFor([&] { return b->ServiceInfo()->PresenterFullName == QStringLiteral("P%1").arg(n); }));
    EXPECT_FALSE(a->controlServer().controllerYields());

    uNetControlClient stranger;
    bool refused = false, granted = false;
    QObject::connect(&stranger, &uNetControlClient::ControlRefused, [&] { refused = true; });
    QObject::connect(&stranger, &uNetControlClient::ControlGranted, [&] {
      granted = true;
      stranger.SendToServer(QStringLiteral("SET_CURRENT_ITEM ") + item(QStringLiteral("Stranger")));
    });
    stranger.Connect(QStringLiteral("127.0.0.1"), a->controlServer().boundPort(), 1, -1, QStringLiteral("Stranger"));
    ASSERT_TRUE(waitFor([&] { return refused || granted; }));
    EXPECT_TRUE(refused && !granted);
    stranger.SendToServer(QStringLiteral("SET_CURRENT_ITEM ") + item(QStringLiteral("Stranger")));
    studio.SendToServer(QStringLiteral("SET_CURRENT_ITEM ") + item(QStringLiteral("Studio %1").arg(n)));
    ASSERT_TRUE(waitFor([&] {
      return b->ServiceInfo()->CurrentItem() &&
             b->ServiceInfo()->CurrentItem()->itemTitle == QStringLiteral("Studio %1").arg(n);
    }));
    EXPECT_EQ(studio.State(), 3);
    EXPECT_EQ(a->controlServer().Controller().Name, QStringLiteral("Studio A"));
  }
  EXPECT_TRUE(toB->HoldsControl());
}

// Another copy's relay controls A (B feeds A), and A's own relay feeds no one: a probe that names
// A's hop through that relay (made up at B by B's controller) finds no ring, since no line of A's
// goes anywhere. A's controller keeps control.
TEST_F(RelayRing, AProbeThatNamesARelayWhichHoldsNoControlFindsNoRing) {
  quint16 nowhere = 0;
  {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    nowhere = closed.serverPort();
  }
  auto idle = relay(*a, nowhere);
  auto toA = relay(*b, a->controlServer().boundPort());
  ASSERT_TRUE(waitFor([&] { return toA->HoldsControl(); }));
  uNetControlClient studio;
  studio.Connect(QStringLiteral("127.0.0.1"), b->controlServer().boundPort(), 1, -1, QStringLiteral("Studio B"));
  ASSERT_TRUE(waitFor([&] { return studio.State() == 3; }));
  studio.SendToServer(controller::RelayPath::probeLine(a->relayIdentity() + QStringLiteral(".1")));
  studio.SendToServer(QStringLiteral("SET_PRESENTER PRESENTER=end FULLNAME=\"End\""));
  ASSERT_TRUE(waitFor([&] { return a->ServiceInfo()->PresenterFullName == QStringLiteral("End"); }));
  EXPECT_FALSE(idle->HoldsControl());
  EXPECT_FALSE(a->controlServer().controllerYields());
  EXPECT_TRUE(refusedAt(a->controlServer().boundPort()));
  EXPECT_TRUE(toA->HoldsControl());
  EXPECT_NE(statusOf(*idle), QStringLiteral("Relay loop"));
}

}  // namespace
}  // namespace kestrune::test
