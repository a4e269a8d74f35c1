// The device link against real peers: a socat pty pair mapped as a COM port and a TCP listener.
#include <gtest/gtest.h>

#include <QSerialPort>
#include <QTcpServer>

#include "common/RegistryTools.h"
#include "outputs/ipserial/uComm3.h"
#include "outputs/shared/DevicePeers.h"
#include "platform/EventWait.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The address and settings parsers are tested on text alone, then whole links are opened, used and
// closed against a pty pair and TCP peers. A link gets its address, and on a serial port its
// settings, before OpenPort. SendText hands over the bytes, while DataSent and SendComplete arrive
// later from the event loop, so the tests wait for them. PortOpen stays true while a device or
// peer is away and the link keeps retrying; Connected tells whether it can send now. The retry
// interval is shared by all links, so tests that shorten it set it to 5000 again at their end.
struct AddressCase {
  const char* address;
  uComm3::Target::Kind kind;
  int comPort;
  const char* host;
  int port;
};

TEST(CommLinkAddress, ComNumbersAndHostPortAreToldApart) {
  ScopedMachineRoot root;
  using K = uComm3::Target::Kind;
  const AddressCase cases[] = {
      {"1", K::Serial, 1, "", 0},
      {" 12 ", K::Serial, 12, "", 0},
      {"com3", K::Serial, 3, "", 0},
      {"255", K::Serial, 255, "", 0},
      {"0", K::Invalid, 0, "", 0},
      {"256", K::Invalid, 0, "", 0},
      {"10.0.0.5:23", K::Tcp, 0, "10.0.0.5", 23},
      {"encoder.local:8000", K::Tcp, 0, "encoder.local", 8000},
      {"[::1]:7000", K::Tcp, 0, "::1", 7000},
      {"", K::Invalid, 0, "", 0},
      {"10.0.0.5", K::Invalid, 0, "", 0},
      {":8000", K::Invalid, 0, "", 0},
      {"host:0", K::Invalid, 0, "", 0},
      {"host:65536", K::Invalid, 0, "", 0},
      {"host:port", K::Invalid, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const uComm3::Target t = uComm3::parseAddress(QString::fromLatin1(c.address));
    EXPECT_EQ(t.kind, c.kind);
    if (c.kind == K::Serial) {
      EXPECT_EQ(t.comPort, c.comPort);
      // COM ports count from 1 and the ttyS devices from 0, so "1" becomes /dev/ttyS0 and "255"
      // becomes /dev/ttyS254. No port is mapped in this test, which leaves the number alone to
      // decide.
      EXPECT_EQ(t.device, QStringLiteral("/dev/ttyS%1").arg(c.comPort - 1));
    } else if (c.kind == K::Tcp) {
      EXPECT_EQ(t.host, QString::fromLatin1(c.host));
      EXPECT_EQ(t.port, c.port);
    } else {
      EXPECT_FALSE(t.error.isEmpty());
    }
  }
}

// The order is speed, parity, data bits, stop bits. Fields left out fall back to n, 8 and 1, so
// "4800" reads as "4800,n,8,1"; spaces are ignored. A fifth field, 9 data bits or 3 stop bits
// refuse the whole text.
TEST(CommLinkSettings, SettingsTextIsReadOrRefusedWithAReason) {
  struct Case {
    const char* text;
    // When false, the numbers after it are fillers and are not compared.
    bool ok;
    int baud;
    char parity;
    int dataBits;
    int stopBits;
  };
  const Case cases[] = {
      {"9600,n,8,1", true, 9600, 'n', 8, 1}, {"19200,E,7,2", true, 19200, 'e', 7, 2},
      {"4800", true, 4800, 'n', 8, 1},       {" 38400 , o , 8 , 1 ", true, 38400, 'o', 8, 1},
      {"9600,m,8,1", true, 9600, 'm', 8, 1}, {"", false, 0, 0, 0, 0},
      {"fast,n,8,1", false, 0, 0, 0, 0},     {"9600,x,8,1", false, 0, 0, 0, 0},
      {"9600,n,9,1", false, 0, 0, 0, 0},     {"9600,n,8,1.5", false, 0, 0, 0, 0},
      {"9600,n,8,3", false, 0, 0, 0, 0},     {"9600,n,8,1,x", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uComm3::LineSettings s;
    QString error;
    ASSERT_EQ(uComm3::parseSettings(QString::fromLatin1(c.text), s, &error), c.ok) << error.toStdString();
    if (c.ok) {
      EXPECT_EQ(s.baudRate, c.baud);
      // Parity is kept in lower case however it was typed: "19200,E,7,2" gives 'e'.
      EXPECT_EQ(s.parity, QLatin1Char(c.parity));
      EXPECT_EQ(s.dataBits, c.dataBits);
      EXPECT_EQ(s.stopBits, c.stopBits);
    } else {
      // The reason quotes the settings as typed, so that a user can find the entry it is about.
      EXPECT_TRUE(error.contains(QString::fromLatin1(c.text))) << error.toStdString();
    }
  }
  QString error;
  uComm3::LineSettings s;
  // 1.5 stop bits gets a reason of its own in addition to the quoted text.
  uComm3::parseSettings(QStringLiteral("9600,n,8,1.5"), s, &error);
  EXPECT_TRUE(error.contains(QStringLiteral("1.5 stop bits"))) << error.toStdString();
}

// The link opens one end of the pty pair as COM7 and the test plays the device at the other.
// Members are destroyed in reverse order, so the link goes before the pair it uses, and the
// machine root goes last.
struct SerialLink : ::testing::Test {
  ScopedMachineRoot root;
  PtyPair pty;
  uComm3 link;
  void SetUp() override {
    ASSERT_TRUE(pty.ok()) << "socat pty pair";
    // Mapped before the link is given address 7, so the mapping is in place whenever the number is
    // looked up.
    pty.mapAsComPort(7);
    link.setAddress(QStringLiteral("7"));
    link.setSettings(QStringLiteral("9600,n,8,1"));
  }
};

TEST_F(SerialLink, MappedComPortCarriesTextBothWaysAndReportsSendsThroughTheLoop) {
  int sentEvents = 0, completeEvents = 0;
  QString received;
  QObject::connect(&link, &uComm3::DataSent, [&](const QString& text, qint32 n) {
    EXPECT_EQ(text, QStringLiteral("Now: Song\r\n"));
    EXPECT_EQ(n, 11);
    ++sentEvents;
  });
  QObject::connect(&link, &uComm3::SendComplete, [&](qint32) { ++completeEvents; });
  // Received text is gathered piece by piece, since a serial port may deliver one message in
  // several reads.
  QObject::connect(&link, &uComm3::DataRecieved, [&](const QString& text, qint32) { received += text; });

  ASSERT_TRUE(link.OpenPort()) << link.ErrorDescription().toStdString();
  EXPECT_TRUE(link.PortOpen());
  // A serial port is connected as soon as OpenPort returns; a TCP link has to wait for its peer.
  EXPECT_TRUE(link.Connected());
  ASSERT_TRUE(link.SendText(QStringLiteral("Now: Song\r\n")));
  // The bytes are out at once, but the events wait for the message loop.
  EXPECT_EQ(sentEvents + completeEvents, 0);
  EXPECT_EQ(pty.readDevice(11), QByteArray("Now: Song\r\n"));
  EXPECT_TRUE(waitUntil([&] { return completeEvents == 1; }, kPatienceMs) == WaitResult::Done);
  EXPECT_EQ(sentEvents, 1);

  pty.device().write("OK\r");
  pty.device().flush();
  EXPECT_TRUE(waitUntil([&] { return received == QStringLiteral("OK\r"); }, kPatienceMs) == WaitResult::Done);

  link.ClosePort();
  EXPECT_FALSE(link.PortOpen());
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(link.SendText(QStringLiteral("x")));
  EXPECT_FALSE(link.ErrorDescription().isEmpty());
}

// Byte 0x13 is XOFF and 0x11 is XON. Handshaking 1 and 3 obey them, while 0 and 2 take them as
// ordinary input and send on.
TEST_F(SerialLink, XOffHoldsTheTextWhenHandshakingListensForIt) {
  struct Case {
    qint32 handshaking;
    bool held;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(c.handshaking);
    link.setHandshaking(c.handshaking);
    ASSERT_TRUE(link.OpenPort()) << link.ErrorDescription().toStdString();
    pty.device().write("\x13");
    pty.device().flush();
    if (c.held) {
      // Without this wait the text could leave before the XOFF has taken effect, and the row would
      // fail by chance.
      ASSERT_TRUE(pty.waitUntilProgramSideHeld());
    }
    ASSERT_TRUE(link.SendText(QStringLiteral("TA=1\r\n"))) << link.ErrorDescription().toStdString();
    // SendText succeeds even while held, as the text only waits in line. A held row therefore
    // expects silence for 300 ms, and the other rows expect all 6 bytes.
    EXPECT_EQ(pty.readDevice(6, c.held ? 300 : kPatienceMs), c.held ? QByteArray() : QByteArray("TA=1\r\n"));
    pty.device().write("\x11");
    pty.device().flush();
    if (c.held) {
      EXPECT_EQ(pty.readDevice(6), QByteArray("TA=1\r\n"));
    }
    link.ClosePort();
    // Lets leftover events run and empties the device end, so that no bytes from this row are read
    // in the next.
    pumpEvents(50);
    pty.device().readAll();
  }
}

TEST_F(SerialLink, PortsThatCannotBeOpenedSayWhy) {
  struct Case {
    QString address;
    QString settings;
    QString expect;
  };
  // COM9 is mapped to a path that does not exist, which makes opening the device fail. The rows on
  // port 7 have a working device, so there the settings are the cause.
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Kestrune\\COM Ports"),
                             QStringLiteral("COM9"), root.path() + QStringLiteral("/no-such-tty"));
  const Case cases[] = {
      {QStringLiteral("9"), QStringLiteral("9600,n,8,1"), QStringLiteral("no-such-tty")},
      {QStringLiteral("7"), QStringLiteral("9600,n,8,1.5"), QStringLiteral("1.5 stop bits")},
      {QStringLiteral("7"), QStringLiteral(""), QStringLiteral("no speed")},
      {QStringLiteral("10.0.0.5"), QString(), QStringLiteral("neither")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString() + " " + c.settings.toStdString());
    link.setAddress(c.address);
    link.setSettings(c.settings);
    EXPECT_FALSE(link.OpenPort());
    // Unlike a TCP peer that is merely away, these failures leave the port closed. The same link
    // serves all rows, so a failed open must not spoil the next.
    EXPECT_FALSE(link.PortOpen());
    EXPECT_TRUE(link.ErrorDescription().contains(c.expect)) << link.ErrorDescription().toStdString();
  }
}

// An adapter pulled out and plugged back in: the link stays open, finds the port again by itself
// and says so; what it was given while the port was gone is refused, not kept.
TEST_F(SerialLink, AVanishedDeviceIsOpenedAgainOnceItIsBack) {
  uComm3::setReconnectIntervalMs(100);
  int linkUps = 0;
  QObject::connect(&link, &uComm3::LinkUp, [&] { ++linkUps; });
  ASSERT_TRUE(link.OpenPort());
  pty.kill();
  // Reading the port fails once socat is gone, or failing that the next write does.
  EXPECT_TRUE(eventually("the link to notice the port is gone", [&] {
    if (link.Connected()) link.SendText(QStringLiteral("x"));
    return !link.Connected();
  }));
  EXPECT_TRUE(link.PortOpen());
  EXPECT_FALSE(link.SendText(QStringLiteral("lost")));
  // LinkUp reports a port that came back, not the first OpenPort, so the count is still 0 here and
  // becomes 1 after the restart.
  EXPECT_EQ(linkUps, 0);

  ASSERT_TRUE(pty.restart());
  EXPECT_TRUE(eventually("the link to open the port again", [&] { return link.Connected(); }));
  EXPECT_EQ(linkUps, 1);
  ASSERT_TRUE(link.SendText(QStringLiteral("back\r\n"))) << link.ErrorDescription().toStdString();
  // Reading exactly these 6 bytes first shows that "lost" was not sent late.
  EXPECT_EQ(pty.readDevice(6), QByteArray("back\r\n"));
  link.ClosePort();
  uComm3::setReconnectIntervalMs(5000);
}

TEST(TcpLink, ConnectsSendsReceivesAndCloses) {
  ScopedMachineRoot root;
  uComm3::setReconnectIntervalMs(100);
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  uComm3 link;
  link.setAddress(peer.address());
  // For TCP this only starts the connection, so success does not yet mean Connected.
  ASSERT_TRUE(link.OpenPort());
  EXPECT_TRUE(link.PortOpen());
  ASSERT_TRUE(waitUntil([&] { return link.Connected(); }, kPatienceMs) == WaitResult::Done);
  int completes = 0;
  QObject::connect(&link, &uComm3::SendComplete, [&](qint32) { ++completes; });
  ASSERT_TRUE(link.SendText(QStringLiteral("Hello")));
  ASSERT_TRUE(peer.waitForBytes(5));
  EXPECT_EQ(peer.allData(), QByteArray("Hello"));
  EXPECT_TRUE(waitUntil([&] { return completes == 1; }, kPatienceMs) == WaitResult::Done);

  QString received;
  QObject::connect(&link, &uComm3::DataRecieved, [&](const QString& t, qint32) { received += t; });
  peer.sendToProgram("ACK\r\n");
  EXPECT_TRUE(waitUntil([&] { return received == QStringLiteral("ACK\r\n"); }, kPatienceMs) == WaitResult::Done);

  link.ClosePort();
  EXPECT_FALSE(link.PortOpen());
  // Looks from the peer's side: one connection was made in all, and ClosePort really ended it.
  ASSERT_TRUE(peer.waitFor([&] { return peer.connections().size() == 1 && peer.connections()[0].closed; }));
  uComm3::setReconnectIntervalMs(5000);
}

TEST(TcpLink, UnreachablePeerStaysOpenUnconnectedAndIsReachedWhenItComesBack) {
  ScopedMachineRoot root;
  uComm3::setReconnectIntervalMs(100);
  // Supplies a port number on which nothing listens, until listenWith hands it to the server
  // further down.
  ClosedPort refusing;
  const quint16 port = refusing.port();

  uComm3 link;
  link.setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
  ASSERT_TRUE(link.OpenPort());
  // With retries every 100 ms, this gives time for several failed attempts; none of them may close
  // the port.
  pumpEvents(300);
  EXPECT_TRUE(link.PortOpen());
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(link.SendText(QStringLiteral("lost")));
  EXPECT_TRUE(link.ErrorDescription().contains(QStringLiteral("Not connected")))
      << link.ErrorDescription().toStdString();

  // The listener comes back on the same port: the link finds it by itself.
  QTcpServer server;
  ASSERT_TRUE(refusing.listenWith(server));
  EXPECT_TRUE(eventually("the link to reach the listener", [&] { return link.Connected(); }));
  // The link can be connected before the server object has noticed, because the system completes
  // the handshake by itself. So the connection is either pending already or waited for.
  EXPECT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(kPatienceMs));
  uComm3::setReconnectIntervalMs(5000);
}

}  // namespace
