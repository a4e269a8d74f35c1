// The IP/serial output driven by the service, against real peers: a socat pty pair mapped as a
// COM port and a Python TCP listener on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTcpServer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/ipserial/uComm3.h"
#include "outputs/shared/DevicePeers.h"
#include "platform/Clock.h"
#include "platform/EventWait.h"
#include "platform/ShutdownSignal.h"
#include "playout/PlayoutItem.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"
#include "support/DebugCapture.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

class TestService : public cKIVService {
 public:
  using cKIVService::setServiceNumber;
};

PlayoutItemPtr song(const QString& title, const QString& artist) {
  auto item = PlayoutItem::create();
  item->itemType = itemtype::kSong;
  item->itemTitle = title;
  item->artistName[0] = artist;
  return item;
}

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

struct SerialOutput : ::testing::Test {
  ScopedMachineRoot root;
  TestService service;
  std::shared_ptr<cIPSerialOutput> out = std::make_shared<cIPSerialOutput>();

  void SetUp() override {
    setProfileName(QStringLiteral("Test"));
    service.setServiceNumber(1);
    service.LoggingPath = root.path() + QStringLiteral("/KIVMessages");
    service.SetCurrentItem(song(QStringLiteral("Night Bus"), QStringLiteral("The Drivers")));
    cIPSerialOutput::setWaitPeriods(kPatienceMs, kPatienceMs);
  }
  void TearDown() override {
    out->StopOutput();
    cIPSerialOutput::setWaitPeriods(5000, 5000);
    Clock::release();
  }
  void addTcp(const TcpPeer& peer) {
    out->SerialMode = 1;
    out->SerialAddress = peer.address();
    out->Settings.clear();
    service.AddSerialOutput(out);
    out->StartOutput(nullptr);
    // The link opens at once and connects a moment later; an update before that finds the port
    // open and does not wait.
    if (!out->CloseAfterSend) waitUntil([&] { return out->CommControl()->Connected(); }, kPatienceMs);
  }
  void addCom(int n) {
    out->SerialMode = 0;
    out->SerialAddress = QString::number(n);
    service.AddSerialOutput(out);
    out->StartOutput(nullptr);
  }
  QString statusText() const {
    qint32 colour = 0;
    return out->GetStatusString(colour);
  }
};

TEST_F(SerialOutput, EachUpdateSendsTheRenderedTextCutWithItsAppendedCharacters) {
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  addTcp(peer);
  struct Case {
    const char* format;
    qint16 max;
    const char* append;
    QByteArray expected;
  };
  const Case cases[] = {
      {"<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>", 10, "{0D}{0A}", "Night Bu\r\n"},
      {"<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>", 0, "", "Night Bus by The Drivers"},
      {"<KIV_NOW_ITEMTITLE>", 3, "{02}ETX{03}",
       "\x02"
       "ETX\x03"},
      {"Now:\r\n<KIV_NOW_ITEMTITLE>\r\n", 0, "", "Now:\r\nNight Bus\r\n"},
      // Every update sends, also an unchanged text.
      {"Now:\r\n<KIV_NOW_ITEMTITLE>\r\n", 0, "", "Now:\r\nNight Bus\r\n"},
  };
  QByteArray all;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    out->setSimpleTextFormat(QString::fromLatin1(c.format));
    out->MaxNumberChars = c.max;
    out->AppendCharsFormat = QString::fromLatin1(c.append);
    service.UpdateOutputs(updatemode::NewInformation);
    all += c.expected;
    ASSERT_TRUE(peer.waitForBytes(all.size()));
    EXPECT_EQ(peer.allData(), all);
  }
  EXPECT_EQ(peer.connections().size(), 1u);  // the link stays open between updates
  EXPECT_EQ(out->Status(), outputstatus::OK);
  EXPECT_EQ(statusText(), QStringLiteral("OK"));

  // Nothing to send: the text renders empty and there are no alternates.
  out->setSimpleTextFormat(QStringLiteral("[(<KIV_NOW_ITEMTYPE>=Advert)<KIV_NOW_ITEMTITLE>]"));
  out->AppendCharsFormat = QStringLiteral("{0D}");
  service.UpdateOutputs(updatemode::Forced);
  pumpEvents(200);
  peer.waitFor([] { return false; }, 100);
  EXPECT_EQ(peer.allData(), all);
}

TEST_F(SerialOutput, CloseAfterSendGivesEachUpdateTravelAndNearEndSendItsOwnConnection) {
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  out->CloseAfterSend = true;
  out->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>{0D}{0A}"));
  out->AppendCharsFormat = QStringLiteral("{0D}{0A}");
  out->TravelActivateFormat = QStringLiteral("TA=1{0D}{0A}");
  addTcp(peer);
  EXPECT_FALSE(out->CommControl()->PortOpen());  // nothing open between updates
  EXPECT_EQ(statusText(), QStringLiteral("Off"));

  auto expectConnection = [&](size_t n, const QByteArray& data) {
    ASSERT_TRUE(peer.waitFor([&] { return peer.connections().size() >= n && peer.connections()[n - 1].closed; }))
        << "connection " << n;
    EXPECT_EQ(peer.connections()[n - 1].data, data) << "connection " << n;
    EXPECT_FALSE(out->CommControl()->PortOpen());
  };
  service.UpdateOutputs(updatemode::NewInformation);
  expectConnection(1, "Night Bus{0D}{0A}\r\n");
  EXPECT_EQ(statusText(), QStringLiteral("OK"));  // as the last preparation found it
  service.UpdateOutputs(updatemode::NewInformation);
  expectConnection(2, "Night Bus{0D}{0A}\r\n");

  // The service prepares and finishes around the travel send, which prepares and finishes too:
  // still one connection, one text.
  service.TravelActivateFlag();
  expectConnection(3, "TA=1\r\n");
  service.TravelClearFlag();
  expectConnection(4, "TA=0\r\n");
  service.CurrentItemNearEnd();
  expectConnection(5, "SAE\r\n");
  pumpEvents(100);
  peer.waitFor([] { return false; }, 100);
  EXPECT_EQ(peer.connections().size(), 5u);
}

TEST_F(SerialOutput, TravelTextsDecodeTheirEscapesBeforeRendering) {
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  out->TravelActivateFormat = QStringLiteral("TA=1 <KIV_NOW_ITEMTITLE>{0D}{0A}");
  // A decoded "<" and ">" form a tag that is rendered in its turn.
  out->TravelDeactivateFormat = QStringLiteral("TA=0 {3C}KIV_NOW_ARTISTNAMES{3E}{0D}{0A}");
  addTcp(peer);
  out->TravelActivateFlag(&service);
  out->TravelClearFlag(&service);
  ASSERT_TRUE(peer.waitForBytes(34));
  EXPECT_EQ(peer.allData(), QByteArray("TA=1 Night Bus\r\nTA=0 The Drivers\r\n"));
}

TEST_F(SerialOutput, ComPortCarriesUpdatesTravelAndNearEndAndLogsThemDaily) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  pty.mapAsComPort(3);
  Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0)));
  out->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  out->AppendCharsFormat = QStringLiteral("{0D}{0A}");
  addCom(3);
  ASSERT_EQ(out->Status(), outputstatus::OK);
  pty.device();

  service.UpdateOutputs(updatemode::NewInformation);
  EXPECT_EQ(pty.readDevice(11), QByteArray("Night Bus\r\n"));
  service.TravelActivateFlag();
  EXPECT_EQ(pty.readDevice(6), QByteArray("TA=1\r\n"));
  service.CurrentItemNearEnd();
  EXPECT_EQ(pty.readDevice(5), QByteArray("SAE\r\n"));

  const QString log = service.LoggingPath + QStringLiteral("/Serial-03/2026-03-01.log");
  EXPECT_EQ(readAll(log),
            QStringLiteral("08:30:00 Night Bus{0D}{0A}\r\n08:30:00 TA=1{0D}{0A}\r\n08:30:00 SAE{0D}{0A}\r\n"));

  // Next day, next file.
  Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(0, 0, 5)));
  EXPECT_TRUE(out->SendString(&service, QStringLiteral("x")));
  EXPECT_EQ(readAll(service.LoggingPath + QStringLiteral("/Serial-03/2026-03-02.log")),
            QStringLiteral("00:00:05 x\r\n"));
  // An empty text is neither sent nor logged.
  EXPECT_FALSE(out->SendString(&service, QString()));
  EXPECT_EQ(readAll(service.LoggingPath + QStringLiteral("/Serial-03/2026-03-02.log")),
            QStringLiteral("00:00:05 x\r\n"));
}

TEST_F(SerialOutput, TcpOutputLogsUnderItsAddressAndNothingIsLoggedWithoutALogFolder) {
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0)));
  addTcp(peer);
  EXPECT_TRUE(out->SendString(&service, QStringLiteral("A")));
  EXPECT_EQ(readAll(service.LoggingPath + QStringLiteral("/Serial-127.0.0.1_%1/2026-03-01.log").arg(peer.port())),
            QStringLiteral("08:30:00 A\r\n"));

  service.LoggingPath.clear();
  EXPECT_TRUE(out->SendString(&service, QStringLiteral("B")));
  ASSERT_TRUE(peer.waitForBytes(2));
  EXPECT_EQ(peer.allData(), QByteArray("AB"));
  EXPECT_EQ(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).filter(QStringLiteral("Serial-")),
            QStringList());
}

TEST(SerialOutputLog, FolderNamesComeFromTheAddressAndStayOneFolder) {
  struct Case {
    QString address;
    QString folder;
  };
  const Case cases[] = {
      {QStringLiteral("3"), QStringLiteral("Serial-03")},
      {QStringLiteral("12"), QStringLiteral("Serial-12")},
      {QStringLiteral("10.0.0.5:23"), QStringLiteral("Serial-10.0.0.5_23")},
      {QStringLiteral("../../etc/cron.d:25"), QStringLiteral("Serial-____etc_cron.d_25")},
      {QStringLiteral("a\nb\\c:1"), QStringLiteral("Serial-a_b_c_1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    EXPECT_EQ(cIPSerialOutput::LogFolder(QStringLiteral("/logs/KIVMessages"), c.address).toStdString(),
              (QStringLiteral("/logs/KIVMessages/") + c.folder).toStdString());
  }
  EXPECT_EQ(cIPSerialOutput::LogFolder(QString(), QStringLiteral("3")), QString());
}

TEST_F(SerialOutput, SlowSendGoesInPiecesOfEightHalfASecondApartWhileTheProgramRuns) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  pty.mapAsComPort(4);
  out->UseSlowSend = true;
  addCom(4);
  ASSERT_TRUE(out->CommControl()->PortOpen());

  // The device side is read by a thread of the test, which notes when each read came. A busy
  // machine may wake that thread late, so a read can come long after its bytes, or hold two
  // pieces: what holds whatever the load is the text, in order, and that a piece's first byte
  // cannot be read before its turn (the send began after `start`).
  const int fd = ::open(pty.deviceSide().toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(fd, 0);
  std::mutex guard;
  std::vector<std::pair<double, QByteArray>> reads;
  const auto received = [&] {
    std::lock_guard<std::mutex> lock(guard);
    QByteArray all;
    for (const auto& r : reads) all += r.second;
    return all;
  };
  // When the byte at `index` was read.
  const auto readAt = [&](qsizetype index) {
    std::lock_guard<std::mutex> lock(guard);
    qsizetype seen = 0;
    for (const auto& r : reads) {
      seen += r.second.size();
      if (index < seen) return r.first;
    }
    return -1.0;
  };
  std::atomic<bool> stop{false};
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::thread reader([&] {
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(guard);
      reads.emplace_back(seconds(), QByteArray(buffer, int(n)));
    }
  });
  // The message loop runs between the pieces: timers, links and windows are served.
  std::vector<double> ticks;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(seconds()); });
  ticker.start(20);

  const QByteArray text("12345678abcdefghWXYZ");
  EXPECT_TRUE(out->SendString(&service, QString::fromLatin1(text)));
  const double returned = seconds();
  const bool all = waitUntil([&] { return received().size() >= text.size(); }, kPatienceMs) == WaitResult::Done;
  stop = true;
  reader.join();
  ::close(fd);

  ASSERT_TRUE(all) << received().constData();
  EXPECT_EQ(received(), text);
  EXPECT_GE(readAt(8), 0.5) << "the second piece came before its half second";
  EXPECT_GE(readAt(16), 1.0) << "the third piece came before its second half second";
  EXPECT_LT(returned, readAt(16)) << "the send came back before its last piece";
  EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(), [&](double t) { return t > returned && t < readAt(16); }))
      << "no timer event while the pieces went out";
}

TEST_F(SerialOutput, SlowSendANewTextReplacesTheRestAStopDropsItAndCloseAfterSendWaitsForTheLastPiece) {
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  out->UseSlowSend = true;
  addTcp(peer);
  ASSERT_TRUE(out->SendString(&service, QStringLiteral("AAAAAAAABBBBBBBBCCCCCCCCDDDDDDDD")));
  ASSERT_TRUE(peer.waitForBytes(8));
  // The same text again (an update that changed nothing here) lets it go on.
  ASSERT_TRUE(out->SendString(&service, QStringLiteral("AAAAAAAABBBBBBBBCCCCCCCCDDDDDDDD")));
  ASSERT_TRUE(peer.waitForBytes(16));
  ASSERT_TRUE(out->SendString(&service, QStringLiteral("NEW-TEXTend")));
  ASSERT_TRUE(peer.waitForBytes(27));
  peer.waitFor([] { return false; }, 700);  // nothing of the old text follows
  EXPECT_EQ(peer.allData(), QByteArray("AAAAAAAABBBBBBBBNEW-TEXTend"));
  const auto& pieces = peer.connections().front().pieces;
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[2].second, QByteArray("NEW-TEXT"));
  EXPECT_GE(pieces[2].first - pieces[1].first, 0.45);  // the pause holds across the two texts

  // A stop does not wait for the rest, and the start after it (an edit) does not send it.
  ASSERT_TRUE(out->SendString(&service, QStringLiteral("11111111222222223333333344444444")));
  ASSERT_TRUE(peer.waitForBytes(35));
  out->StopOutput();
  out->StartOutput(nullptr);
  ASSERT_TRUE(peer.waitFor([&] { return peer.connections().size() == 2; }));
  peer.waitFor([] { return false; }, 1200);
  EXPECT_EQ(peer.allData().size(), 35);
  out->StopOutput();

  // Closing after each update waits for the last piece.
  out->CloseAfterSend = true;
  out->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE> - <KIV_NOW_ARTISTNAMES>"));
  out->StartOutput(nullptr);
  service.UpdateOutputs(updatemode::NewInformation);
  ASSERT_TRUE(peer.waitFor([&] { return peer.connections().size() == 3 && peer.connections()[2].closed; }));
  EXPECT_EQ(peer.connections()[2].data, QByteArray("Night Bus - The Drivers"));
  EXPECT_FALSE(out->CommControl()->PortOpen());
}

// A line-based device: a slow-send text that a newer one cuts short still ends its line, with
// the appended characters or what was left of them, before the newer text starts.
TEST_F(SerialOutput, SlowSendATextCutShortStillEndsWithItsAppendedCharacters) {
  struct Case {
    QString first;   // 16 characters of it go before the newer text comes
    QByteArray got;  // what the device reads in all
  };
  const Case cases[] = {
      {QStringLiteral("NOW:XXXXXXXXXXXXXXXXXXXXXXXX\r\n"), "NOW:XXXXXXXXXXXX\r\nNOW:Short\r\n"},
      {QStringLiteral("NOW:XXXXXXXXXXX\r\n"), "NOW:XXXXXXXXXXX\r\nNOW:Short\r\n"},  // cut inside its line end
  };
  for (const Case& c : cases) {
    TcpPeer peer;
    ASSERT_TRUE(peer.ok());
    auto output = std::make_shared<cIPSerialOutput>();
    output->UseSlowSend = true;
    output->AppendCharsFormat = QStringLiteral("{0D}{0A}");
    std::swap(out, output);
    addTcp(peer);
    ASSERT_TRUE(out->SendString(&service, c.first));
    ASSERT_TRUE(peer.waitForBytes(16));
    ASSERT_TRUE(out->SendString(&service, QStringLiteral("NOW:Short\r\n")));
    ASSERT_TRUE(peer.waitForBytes(c.got.size())) << c.got.toStdString();
    peer.waitFor([] { return false; }, 700);  // and nothing after it
    EXPECT_EQ(peer.allData(), c.got);
    out->StopOutput();
    service.RemoveSerialOutput(service.OutputCount(outputtype::Serial));
  }
}

TEST_F(SerialOutput, ATextIsCutToItsLengthCapAndAnUnwritableLogStillLetsItGo) {
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  QFile blocker(root.path() + QStringLiteral("/blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the log folder would go
  blocker.close();
  service.LoggingPath = blocker.fileName() + QStringLiteral("/KIVMessages");
  addTcp(peer);
  EXPECT_TRUE(out->SendString(&service, QString(40000, QLatin1Char('x'))));
  ASSERT_TRUE(peer.waitForBytes(32767));
  peer.waitFor([] { return false; }, 200);
  EXPECT_EQ(peer.allData(), QByteArray(32767, 'x'));
}

TEST_F(SerialOutput, PortThatCannotBeOpenedShowsErrorAndTheNextUpdateTriesAgain) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Kestrune\\COM Ports"),
                             QStringLiteral("COM5"), root.path() + QStringLiteral("/unplugged"));
  out->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  addCom(5);
  qint32 colour = 0;
  EXPECT_EQ(out->Status(), outputstatus::Error);
  EXPECT_EQ(out->GetStatusString(colour), QStringLiteral("Error"));
  EXPECT_EQ(colour, statuscolour::Red);
  service.UpdateOutputs(updatemode::NewInformation);
  EXPECT_EQ(statusText(), QStringLiteral("Error"));

  // The adapter is plugged in: the next update's preparation opens it, and that update sends.
  pty.mapAsComPort(5);
  pty.device();
  service.UpdateOutputs(updatemode::NewInformation);
  EXPECT_EQ(pty.readDevice(9), QByteArray("Night Bus"));
  EXPECT_EQ(out->GetStatusString(colour), QStringLiteral("OK"));
  EXPECT_EQ(colour, statuscolour::White);

  out->StopOutput();
  EXPECT_EQ(out->GetStatusString(colour), QStringLiteral("Off"));
  EXPECT_EQ(colour, statuscolour::Yellow);
}

TEST_F(SerialOutput, UnreachableTcpPeerReadsConnectingAndItsUpdateIsDropped) {
  const ClosedPort gone;
  out->SerialMode = 1;
  out->SerialAddress = QStringLiteral("127.0.0.1:%1").arg(gone.port());
  cIPSerialOutput::setWaitPeriods(300, 300);
  service.AddSerialOutput(out);
  out->StartOutput(nullptr);
  pumpEvents(100);
  EXPECT_EQ(statusText(), QStringLiteral("Connecting"));
  service.UpdateOutputs(updatemode::NewInformation);  // an open port costs no wait; the send fails
  EXPECT_EQ(statusText(), QStringLiteral("Connecting"));
  // Nothing went out, so nothing is waited for: the send wait (a minute here) never starts. A
  // wait would run the message loop, where this timer ends it at once and says so.
  cIPSerialOutput::setWaitPeriods(300, 60000);
  bool waited = false;
  QTimer ender;
  QObject::connect(&ender, &QTimer::timeout, out->CommControl(), [&] {
    waited = true;
    emit out->CommControl()->SendComplete(0);
  });
  ender.start(0);
  EXPECT_FALSE(out->UpdateOutput(&service, updatemode::NewInformation));
  EXPECT_FALSE(out->SendString(&service, QStringLiteral("x")));
  ender.stop();
  EXPECT_FALSE(waited);
  // Nothing went out, so the daily log says nothing was sent.
  EXPECT_FALSE(QFileInfo::exists(cIPSerialOutput::LogFolder(service.LoggingPath, out->SerialAddress)));
}

// The pause between two connection attempts, short for the test and put back after it.
struct ShortReconnect {
  int ms = uComm3::reconnectIntervalMs();
  ShortReconnect() { uComm3::setReconnectIntervalMs(100); }
  ~ShortReconnect() { uComm3::setReconnectIntervalMs(ms); }
  ShortReconnect(const ShortReconnect&) = delete;
  ShortReconnect& operator=(const ShortReconnect&) = delete;
};

// A sign power-cycled mid-song: the next item's bytes meet a device that no longer knows the
// connection and answers with a reset. Once the link is back, what is on air goes out again.
TEST_F(SerialOutput, ATcpDeviceThatRestartedGetsTheTextOnAirOnceTheLinkIsBack) {
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  const ShortReconnect shortReconnect;
  out->setSimpleTextFormat(QStringLiteral("NOW:<KIV_NOW_ITEMTITLE>"));
  out->AppendCharsFormat = QStringLiteral("{0D}{0A}");
  addTcp(peer);
  service.UpdateOutputs(updatemode::NewInformation);
  // The listener may report the connection later than the link saw it.
  ASSERT_TRUE(peer.waitFor(
      [&] { return !peer.connections().empty() && peer.connections().front().data == "NOW:Night Bus\r\n"; }));

  const bool forgot = peer.forgetNewest();
  if (!forgot && peer.forgetRefused()) GTEST_SKIP() << "the device's restart (TCP_REPAIR) needs CAP_NET_ADMIN";
  ASSERT_TRUE(forgot);
  service.SetCurrentItem(song(QStringLiteral("Morning"), QStringLiteral("The Larks")));
  service.UpdateOutputs(updatemode::NewInformation);  // goes into the old connection, and is lost
  ASSERT_TRUE(peer.waitFor([&] { return peer.connections().size() == 2 && !peer.connections()[1].data.isEmpty(); }))
      << peer.connections().size();
  EXPECT_EQ(peer.connections()[1].data, QByteArray("NOW:Morning\r\n"));
  EXPECT_EQ(peer.connections().front().data, QByteArray("NOW:Night Bus\r\n"));
  EXPECT_EQ(statusText(), QStringLiteral("OK"));
}

// Devices that end the connection themselves once they have the text: one that hangs up after
// each line, one that drops connections that have been quiet for a while. The link comes back
// each time, but a text the device had is not sent again: one text, and one log line, per item.
TEST_F(SerialOutput, ADeviceThatHangsUpAfterTheTextGetsEachItemOnce) {
  const ShortReconnect shortReconnect;
  Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0)));
  struct Case {
    const char* device;
    TcpPeer::Behaviour behaviour;
  };
  const Case cases[] = {
      {"hangs up after each line", {.closeAfterLine = true}},
      {"drops quiet connections", {.idleCloseMs = 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    TcpPeer peer(c.behaviour);
    ASSERT_TRUE(peer.ok());
    auto output = std::make_shared<cIPSerialOutput>();
    output->setSimpleTextFormat(QStringLiteral("NOW:<KIV_NOW_ITEMTITLE>"));
    output->AppendCharsFormat = QStringLiteral("{0D}{0A}");
    std::swap(out, output);
    addTcp(peer);
    // Counted after the output's own handling of the same event, which is queued first.
    int linkUps = 0;
    QObject context;
    QObject::connect(
        out->CommControl(), &uComm3::LinkUp, &context, [&] { ++linkUps; }, Qt::QueuedConnection);
    QByteArray expected;
    for (const char* title : {"One", "Two", "Three"}) {
      service.SetCurrentItem(song(QString::fromLatin1(title), QStringLiteral("Band")));
      service.UpdateOutputs(updatemode::NewInformation);
      expected += QByteArray("NOW:") + title + "\r\n";
      ASSERT_TRUE(peer.waitForBytes(expected.size())) << peer.allData().toStdString();
      // The device hangs up, and the link is back (twice for the quiet one: it hangs up again).
      const int seen = linkUps;
      ASSERT_TRUE(peer.waitFor([&] { return linkUps >= seen + (c.behaviour.idleCloseMs > 0 ? 2 : 1); }));
    }
    peer.waitFor([] { return false; }, 300);  // a text sent again on the last comeback would be here now
    EXPECT_EQ(peer.allData().toStdString(), expected.toStdString());
    const QString log =
        readAll(service.LoggingPath + QStringLiteral("/Serial-127.0.0.1_%1/2026-03-01.log").arg(peer.port()));
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 3) << log.toStdString();
    out->StopOutput();
    service.RemoveSerialOutput(service.OutputCount(outputtype::Serial));
  }
}

// The whole lines a device read, over all its connections (a piece read before it hung up is none).
std::vector<std::string> wholeLines(const TcpPeer& peer) {
  std::vector<std::string> lines;
  for (const auto& c : peer.connections()) {
    qsizetype from = 0;
    for (qsizetype end; (end = c.data.indexOf("\r\n", from)) >= 0; from = end + 2)
      lines.push_back(c.data.mid(from, end - from).toStdString());
  }
  return lines;
}

// Devices that end the connection while the text, or part of it, lies unread in their socket: their
// stack acknowledged it, but such a close is a reset, and the text was thrown away. Once the link is
// back the text on air goes again: one whole text, and one log line, per item. A device that
// answered before it reset had the text. One that resets after every text it reads cannot be told
// from one that threw it away: it gets the first text twice, and is then known for what it is.
TEST_F(SerialOutput, ADeviceThatResetsBeforeItReadTheTextGetsItOnceTheLinkIsBack) {
  const ShortReconnect shortReconnect;
  Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0)));
  struct Case {
    const char* device;
    TcpPeer::Behaviour behaviour;
    int firstCopies;  // of the first item's text; the others once
  };
  // One output, edited to the next device's address each time: what it knew of the device before
  // does not go with it.
  const Case cases[] = {
      {"resets after each line it read", {.resetAfterLine = true}, 2},
      {"closes without reading", {.takeOfNewText = 0}, 1},
      {"reads 5 bytes and closes", {.takeOfNewText = 5}, 1},
      {"answers, then resets", {.resetAfterLine = true, .answerLines = true}, 1},
  };
  out->setSimpleTextFormat(QStringLiteral("NOW:<KIV_NOW_ITEMTITLE>"));
  out->AppendCharsFormat = QStringLiteral("{0D}{0A}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    TcpPeer peer(c.behaviour);
    ASSERT_TRUE(peer.ok());
    addTcp(peer);
    std::vector<std::string> expected;
    for (const char* title : {"One", "Two", "Three"}) {
      service.SetCurrentItem(song(QString::fromLatin1(title), QStringLiteral("Band")));
      // The next item finds the link back after the device's last close.
      ASSERT_TRUE(eventually("the link to stand", [&] { return out->CommControl()->Connected(); }));
      service.UpdateOutputs(updatemode::NewInformation);
      expected.insert(expected.end(), expected.empty() ? c.firstCopies : 1, std::string("NOW:") + title);
      ASSERT_TRUE(peer.waitFor([&] { return wholeLines(peer).size() >= expected.size(); }))
          << peer.allData().toStdString();
    }
    // A text sent again on a later comeback would be here now (the link is back within 100 ms).
    peer.waitFor([] { return false; }, 500);
    EXPECT_EQ(wholeLines(peer), expected) << peer.allData().toStdString();
    const QString log =
        readAll(service.LoggingPath + QStringLiteral("/Serial-127.0.0.1_%1/2026-03-01.log").arg(peer.port()));
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 3) << log.toStdString();
    out->StopOutput();
    service.RemoveSerialOutput(service.OutputCount(outputtype::Serial));
  }
}

// A COM port's USB adapter pulled out and plugged back in: the item that came meanwhile reaches
// the device once the port is back; a text the device had before is not sent again.
TEST_F(SerialOutput, AComPortThatCameBackGetsTheTextItLost) {
  const ShortReconnect shortReconnect;
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  pty.mapAsComPort(6);
  out->setSimpleTextFormat(QStringLiteral("NOW:<KIV_NOW_ITEMTITLE>"));
  out->AppendCharsFormat = QStringLiteral("{0D}{0A}");
  addCom(6);
  ASSERT_EQ(out->Status(), outputstatus::OK);
  int linkUps = 0;
  QObject context;  // counted after the output's own handling, which is queued first
  QObject::connect(
      out->CommControl(), &uComm3::LinkUp, &context, [&] { ++linkUps; }, Qt::QueuedConnection);
  const auto unplug = [&] {
    pty.kill();
    return eventually("the output to notice the port is gone", [&] { return !out->CommControl()->Connected(); });
  };
  const auto plugIn = [&] {
    const int seen = linkUps;
    return pty.restart() && eventually("the port to be open again", [&] { return linkUps > seen; });
  };
  service.UpdateOutputs(updatemode::NewInformation);
  EXPECT_EQ(pty.readDevice(15), QByteArray("NOW:Night Bus\r\n"));

  // Out and back with nothing sent meanwhile: the device keeps what it shows.
  ASSERT_TRUE(unplug());
  EXPECT_EQ(statusText(), QStringLiteral("Connecting"));
  ASSERT_TRUE(plugIn());
  EXPECT_EQ(pty.readDevice(1, 300), QByteArray());

  // The next item comes while the adapter is out.
  ASSERT_TRUE(unplug());
  service.SetCurrentItem(song(QStringLiteral("Morning"), QStringLiteral("The Larks")));
  service.UpdateOutputs(updatemode::NewInformation);
  ASSERT_TRUE(plugIn());
  EXPECT_EQ(pty.readDevice(13), QByteArray("NOW:Morning\r\n"));
  EXPECT_EQ(pty.readDevice(1, 300), QByteArray());  // once
  EXPECT_EQ(statusText(), QStringLiteral("OK"));
}

// The system's close (SIGTERM) while the output waits on a device that takes nothing (a COM port
// held by XOff) or on a connection that never comes: the waits end at once, and none starts after.
TEST_F(SerialOutput, TheSystemsCloseEndsTheWaitsForASendAndForAConnection) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  pty.mapAsComPort(8);
  out->HandShaking = 1;
  addCom(8);
  ASSERT_TRUE(out->CommControl()->Connected());
  pty.device().write("\x13");
  pty.device().flush();
  ASSERT_TRUE(pty.waitUntilProgramSideHeld());
  const ClosedPort gone;
  auto connecting = std::make_shared<cIPSerialOutput>();
  connecting->SerialMode = 1;
  connecting->SerialAddress = QStringLiteral("127.0.0.1:%1").arg(gone.port());
  connecting->CloseAfterSend = true;
  service.AddSerialOutput(connecting);
  connecting->StartOutput(nullptr);

  // Each wait's limit here, against the 5 s a close may take (the three waits of a program that
  // held the close stay below the test program's watchdog).
  constexpr int kLimit = 20000;
  constexpr int kClose = 5000;
  cIPSerialOutput::setWaitPeriods(kLimit, kLimit);
  ShutdownSignal& signal = ShutdownSignal::instance();
  struct Uninstall {
    ~Uninstall() { ShutdownSignal::uninstall(); }
  } uninstall;
  QTimer::singleShot(100, [] { ::raise(SIGTERM); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(out->SendString(&service, QStringLiteral("TA=1\r\n")));  // handed on, not waited for
  EXPECT_TRUE(signal.requested());
  EXPECT_LT(clock.elapsed(), kClose) << "the send's wait held the close";
  clock.restart();
  EXPECT_TRUE(out->SendString(&service, QStringLiteral("TA=0\r\n")));
  connecting->PrepareOutput(&service, updatemode::NewInformation);
  EXPECT_TRUE(connecting->CommControl()->PortOpen());
  EXPECT_LT(clock.elapsed(), kClose) << "a wait started after the close";
  connecting->StopOutput();
}

// An output edited to a new address after its text was lost on the old one: the new device gets
// the next update's text, never the text meant for the old one.
TEST_F(SerialOutput, AnEditedOutputSendsNothingOfTheOldAddressToTheNewOne) {
  const ShortReconnect shortReconnect;
  const ClosedPort gone;
  out->SerialMode = 1;
  out->SerialAddress = QStringLiteral("127.0.0.1:%1").arg(gone.port());
  out->Settings.clear();
  out->setSimpleTextFormat(QStringLiteral("NOW:<KIV_NOW_ITEMTITLE>"));
  service.AddSerialOutput(out);
  out->StartOutput(nullptr);
  service.UpdateOutputs(updatemode::NewInformation);  // lost: nobody listens there

  // The dialog's OK: new settings, then a stop and a start.
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  out->SerialAddress = peer.address();
  out->setSimpleTextFormat(QStringLiteral("NEW:<KIV_NOW_ITEMTITLE>"));
  out->StopOutput();
  out->StartOutput(nullptr);
  int linkUps = 0;
  QObject context;  // counted after the output's own handling, which is queued first
  QObject::connect(
      out->CommControl(), &uComm3::LinkUp, &context, [&] { ++linkUps; }, Qt::QueuedConnection);
  ASSERT_TRUE(eventually("the link to reach the new address", [&] { return linkUps > 0; }));
  service.UpdateOutputs(updatemode::NewInformation);
  ASSERT_TRUE(peer.waitForBytes(13));
  EXPECT_EQ(peer.allData().toStdString(), "NEW:Night Bus");
}

TEST_F(SerialOutput, EmptyAddressClearsNothingButActivateStillTriesToOpen) {
  const QString debugFolder = root.path() + QStringLiteral("/debug");
  setDebugPath(debugFolder);
  setDebugMode(-1);
  resetDebugLogState();
  out->SerialAddress.clear();
  out->CloseAfterSend = true;
  service.AddSerialOutput(out);
  out->StartOutput(nullptr);
  out->TravelClearFlag(&service);
  out->TravelActivateFlag(&service);
  setDebugMode(0);
  setDebugPath({});
  QString log;
  for (const QString& f : QDir(debugFolder).entryList(QDir::Files)) log += readAll(debugFolder + QLatin1Char('/') + f);
  const qsizetype clear = log.indexOf(QStringLiteral("Started Serial.TravelClearFlag"));
  const qsizetype activate = log.indexOf(QStringLiteral("Started Serial.TravelActivateFlag"));
  ASSERT_GE(clear, 0);
  ASSERT_GT(activate, clear);
  const QString clearPart = log.mid(clear, activate - clear);
  const QString activatePart = log.mid(activate);
  EXPECT_TRUE(clearPart.contains(QStringLiteral("Exit as no Address")));
  EXPECT_FALSE(clearPart.contains(QStringLiteral("PrepareOutput")));
  EXPECT_TRUE(activatePart.contains(QStringLiteral("Serial: failed to open: No address given")));
  EXPECT_TRUE(activatePart.contains(QStringLiteral("Exit as Port Closed")));
  EXPECT_TRUE(activatePart.contains(QStringLiteral("Finished Serial.TravelActivateFlag")));
  EXPECT_EQ(out->Status(), outputstatus::Error);
}

// A device that sends text without pause, at the debug mode that writes every line: what it sent
// is traced within a budget, never a line per piece.
TEST_F(SerialOutput, WhatADeviceSendsWithoutPauseIsTracedWithinABudget) {
  DebugCapture debug;
  QProcess device;
  device.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  device.start(QStringLiteral("/usr/bin/python3"),
               {sourceDir() + QStringLiteral("/tests/outputs/shared/hostile_peer.py"), QStringLiteral("listen"),
                QStringLiteral("lines:Now playing: a song\\r\\n"), QString::number(64 * 1024 * 1024)});
  ASSERT_TRUE(waitFor([&] { return device.canReadLine(); })) << "the device's port";
  const QByteArray port = device.readLine().trimmed().mid(5);
  out->SerialMode = 1;
  out->SerialAddress = QStringLiteral("127.0.0.1:") + QString::fromLatin1(port);
  out->Settings.clear();
  service.AddSerialOutput(out);
  qint64 received = 0;
  QObject::connect(out->CommControl(), &uComm3::DataRecieved, [&](const QString&, qint32 n) { received += n; });
  out->StartOutput(nullptr);
  EXPECT_TRUE(waitFor([&] { return received >= 4 * 1024 * 1024; })) << received;
  out->StopOutput();
  device.kill();
  device.waitForFinished(kPatienceMs);
  const qsizetype traced = debug.text().count(QStringLiteral("commControl_DataRecieved"));
  EXPECT_GT(traced, 0);
  EXPECT_LE(traced, 2 * kStrangerDebugLinesPerInterval);
}

}  // namespace
