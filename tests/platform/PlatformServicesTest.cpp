// Clock, event-loop wait, command line, process memory, COM ports, computer name, shutdown
// signals, special folders and hex digits.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <string>
#include <vector>

#include "TestPrinters.h"
#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "platform/CommandLine.h"
#include "platform/EventWait.h"
#include "platform/HexDigits.h"
#include "platform/Paths.h"
#include "platform/ProcessMemory.h"
#include "platform/Registry.h"
#include "platform/ShutdownSignal.h"
#include "platform/SystemInfo.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

using namespace kestrune;

TEST(Clock, FixedTimeAdvancesBothScalesAndTheMonotonicScaleNeverGoesBack) {
  // The expected time below comes from addSecs, which counts elapsed seconds, so it also holds in
  // a zone where summer time begins that night.
  const QDateTime start(QDate(2026, 3, 29), QTime(0, 59, 30));
  Clock::setFixed(start);
  EXPECT_TRUE(Clock::isFixed());
  const qint64 mono = Clock::monotonicMs();
  Clock::advance(3600 * 1000);
  EXPECT_EQ(Clock::now(), start.addSecs(3600));
  EXPECT_EQ(Clock::monotonicMs(), mono + 3600 * 1000);
  // Releasing sends now() back to the system time, but the monotonic scale keeps the hour it was
  // advanced by. Falling back to its real value would make it run backwards.
  Clock::release();
  EXPECT_FALSE(Clock::isFixed());
  EXPECT_GE(Clock::monotonicMs(), mono + 3600 * 1000);
  EXPECT_LE(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())), 2);
}

TEST(EventWait, EndsOnTheConditionTheTimeoutOrTheGuardsDeath) {
  bool flag = false;
  // The timer can only fire if the wait itself processes events, since nothing else runs on this
  // thread meanwhile.
  QTimer::singleShot(20, [&] { flag = true; });
  EXPECT_EQ(waitUntil([&] { return flag; }, test::kPatienceMs, nullptr, 5), WaitResult::Done);

  QElapsedTimer t;
  t.start();
  EXPECT_EQ(waitUntil([] { return false; }, 50), WaitResult::TimedOut);
  EXPECT_GE(t.elapsed(), 50);

  auto* guard = new QObject;
  // The deletion takes place inside the wait, which must notice it and return without waiting for
  // the limit. The guard is gone afterwards, so the test does not delete it.
  QTimer::singleShot(10, guard, [guard] { guard->deleteLater(); });
  EXPECT_EQ(waitUntil([] { return false; }, test::kPatienceMs, guard), WaitResult::GuardDestroyed);

  // A condition that waits itself is never entered twice at once.
  int depth = 0, deepest = 0, calls = 0;
  // Pumping events inside the condition is the moment at which the wait could call it again. Such
  // a second entry would raise depth to 2, and deepest would keep that number after depth has
  // fallen back.
  EXPECT_EQ(waitUntil(
                [&] {
                  deepest = std::max(deepest, ++depth);
                  pumpEvents(30);
                  --depth;
                  return ++calls >= 3;
                },
                test::kPatienceMs, nullptr, 5),
            WaitResult::Done);
  EXPECT_EQ(deepest, 1);

  // Events keep flowing during a wait.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  EXPECT_EQ(waitUntil([&] { return ticks >= 3; }, test::kPatienceMs), WaitResult::Done);
}

// A woken wait looks at its condition when it is woken, never on a tick: a condition that comes
// true unannounced is seen only at the time limit.
TEST(EventWait, WokenWaitLooksWhenWoken) {
  WaitWaker waker;
  bool flag = false;
  // The flag is set before the wake, because the wake is what makes the wait look; in the other
  // order it could look too early and then sleep on.
  QTimer::singleShot(20, [&] {
    flag = true;
    waker.wake();
  });
  EXPECT_EQ(waitUntilWoken([&] { return flag; }, 5000, waker), WaitResult::Done);

  bool quiet = false;
  QTimer::singleShot(5, [&] { quiet = true; });
  QElapsedTimer t;
  t.start();
  // The condition turns true after about 5 ms without a wake. The wait looks once more at its
  // limit, so the result is Done and not TimedOut, and the 80 ms that have passed show that it did
  // not poll.
  EXPECT_EQ(waitUntilWoken([&] { return quiet; }, 80, waker), WaitResult::Done);
  EXPECT_GE(t.elapsed(), 80);
  EXPECT_EQ(waitUntilWoken([] { return false; }, 30, waker), WaitResult::TimedOut);

  auto* guard = new QObject;
  QTimer::singleShot(10, guard, [guard] { guard->deleteLater(); });
  // The guard's death ends the wait although nobody calls the waker.
  EXPECT_EQ(waitUntilWoken([] { return false; }, 5000, waker, guard), WaitResult::GuardDestroyed);
}

// The system's close ends every wait on a peer at once, nested ones included, and each one that
// starts afterwards; a wait on a window goes on until its window has gone.
TEST(EventWait, TheSystemCloseEndsEveryWaitOnAPeer) {
  // The request to close is shared by all waits of the process, so one left by an earlier test is
  // cleared first.
  forgetSystemClose();
  // Its destructor clears the request when the test ends; otherwise waits in later tests would end
  // with Closing.
  struct Forget {
    ~Forget() { forgetSystemClose(); }
  } forget;
  WaitWaker waker;
  std::vector<std::string> order;
  bool windowShown = true;
  // The first timer fires inside the outer wait and starts the inner one, and the second timer
  // fires inside that. The inner wait has to return before the outer can, since it runs on top of
  // it, which fixes the order checked below.
  QTimer::singleShot(10, [&] {
    // Inside the first wait: a woken wait, and inside it the close.
    QTimer::singleShot(10, [&] {
      order.push_back("close");
      askSystemClose();
      askSystemClose();  // a second ask changes nothing
      // The window disappears only after the request, so both closing waits can end while it still
      // shows.
      QTimer::singleShot(10, [&] { windowShown = false; });
    });
    const WaitResult inner = waitUntilWoken([] { return false; }, test::kPatienceMs, waker);
    order.push_back(inner == WaitResult::Closing ? "inner closing" : "inner other");
  });
  const WaitResult outer = waitUntil([] { return false; }, test::kPatienceMs);
  order.push_back(outer == WaitResult::Closing ? "outer closing" : "outer other");
  EXPECT_EQ(order, (std::vector<std::string>{"close", "inner closing", "outer closing"}));
  EXPECT_TRUE(systemCloseAsked());

  // Asked already: a wait on a peer returns at once, before its condition is looked at again.
  EXPECT_EQ(waitUntil([] { return false; }, test::kPatienceMs), WaitResult::Closing);
  EXPECT_EQ(waitUntilWoken([] { return false; }, test::kPatienceMs, waker), WaitResult::Closing);
  // A condition that already holds wins over the request: the result is Done, not Closing.
  EXPECT_EQ(waitUntil([] { return true; }, test::kPatienceMs), WaitResult::Done);
  QElapsedTimer t;
  t.start();
  // Plain pumping is cut short as well, although it waits for no condition.
  pumpEvents(test::kPatienceMs);
  EXPECT_LT(t.elapsed(), test::kPatienceMs);
  // Unlike the waits above, this one is not ended by the standing request and reports Done once
  // the window has gone.
  EXPECT_EQ(waitForWindow([&] { return !windowShown; }, test::kPatienceMs), WaitResult::Done);

  forgetSystemClose();
  EXPECT_EQ(waitUntil([] { return false; }, 20), WaitResult::TimedOut);
}

TEST(CommandLine, RebuiltLikeTheWindowsCommandLine) {
  struct Case {
    QStringList args;
    const char* expected;
  };
  // Quotes go around the part after the first "=", so "/Profile=a=b c" becomes /Profile="a=b c";
  // an argument without "=" is quoted whole. A tab calls for quotes just as a blank does, and an
  // empty value gets none.
  const Case cases[] = {
      {{}, ""},
      {{"/DEBUG=MAX", "/SILENT"}, "/DEBUG=MAX /SILENT"},
      {{"/Profile=Main Studio", "/MINIMIZED"}, "/Profile=\"Main Studio\" /MINIMIZED"},
      {{"two words"}, "\"two words\""},
      {{"/Profile=a=b c"}, "/Profile=\"a=b c\""},
      {{"/Profile=tab\there"}, "/Profile=\"tab\there\""},
      {{"/Profile="}, "/Profile="},
  };
  for (const Case& c : cases) EXPECT_EQ(windowsCommandLine(c.args), QString::fromUtf8(c.expected)) << c.expected;
  // The first entry is the program's own name and is left out of the result. The arrays are
  // writable because argv takes char*, not const char*.
  char prog[] = "OlvaneKIV4", a1[] = "/Profile=Früh Show", a2[] = "/NOPREVCHECK";
  char* argv[] = {prog, a1, a2};
  EXPECT_EQ(windowsCommandLine(3, argv), QStringLiteral("/Profile=\"Früh Show\" /NOPREVCHECK"));
  setProgramCommandLine(QStringLiteral("/SILENT"));
  EXPECT_EQ(programCommandLine(), QStringLiteral("/SILENT"));
  // The command line is kept for the whole process, so it is emptied again for later tests.
  setProgramCommandLine({});
}

TEST(ProcessMemory, ReportsTheOwnWorkingSetAndPrivateBytes) {
  ProcessMemoryCounters before;
  ASSERT_TRUE(processMemoryInfo(&before));
  EXPECT_GT(before.workingSetSize, 1024u * 1024u);
  EXPECT_GT(before.pagefileUsage, 0u);
  // 64 MiB touched shows in both figures.
  std::vector<char> block(64 << 20, 1);
  ProcessMemoryCounters after;
  ASSERT_TRUE(processMemoryInfo(&after));
  // The casts to a signed type keep a shrinking figure from wrapping to a huge one that would
  // pass. The limit lies 4 MiB below the block's size, leaving room for memory given back between
  // the two measurements.
  EXPECT_GE(qint64(after.workingSetSize) - qint64(before.workingSetSize), 60 << 20);
  // A figure at the ceiling of its 32 bits cannot grow: under AddressSanitizer the process maps
  // terabytes of shadow memory.
  if (before.pagefileUsage < 0xFFFFFFFFu - (64u << 20)) {
    EXPECT_GE(qint64(after.pagefileUsage) - qint64(before.pagefileUsage), 60 << 20);
  }
  // Using the block after the second measurement keeps it allocated until then.
  EXPECT_EQ(block[12345], 1);
}

TEST(ComPorts, MappedThroughTheRegistryElseTtyS) {
  test::ScopedMachineRoot root;
  const QString pty = root.path() + QStringLiteral("/pty-a");
  QFile(pty).open(QIODevice::WriteOnly);  // stands in for a device node
  Registry::instance().setString(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune\\COM Ports"),
                                 QStringLiteral("COM7"), pty);
  // This entry is mapped but its device does not exist, which matters for the list of existing
  // ports further down.
  Registry::instance().setString(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune\\COM Ports"),
                                 QStringLiteral("com200"), QStringLiteral("/no/such/device"));
  EXPECT_EQ(comPortDevice(7), pty);
  EXPECT_EQ(comPortDevice(QStringLiteral("com7")), pty);
  // A port without an entry falls back to the serial device numbered one lower: COM1 is ttyS0 and
  // "COM12:" is ttyS11, with the colon accepted.
  EXPECT_EQ(comPortDevice(1), QStringLiteral("/dev/ttyS0"));
  EXPECT_EQ(comPortDevice(QStringLiteral("COM12:")), QStringLiteral("/dev/ttyS11"));
  // 0 and 256 lie just outside the valid numbers and give an empty path instead of a device such
  // as ttyS-1.
  EXPECT_EQ(comPortDevice(0), QString());
  EXPECT_EQ(comPortDevice(256), QString());
  EXPECT_EQ(comPortDevice(QStringLiteral("LPT1")), QString());

  const std::vector<int> ports = existingComPorts();
  EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
  EXPECT_NE(std::find(ports.begin(), ports.end(), 7), ports.end());
  // A registry entry alone does not make a port exist: COM7 has a file behind it and is listed,
  // COM200 has none and is not.
  EXPECT_EQ(std::find(ports.begin(), ports.end(), 200), ports.end());
  // Which other ports appear depends on the machine, so they are checked only against the device
  // they stand for.
  for (int n : ports) {
    if (n == 7) continue;
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/ttyS%1").arg(n - 1))) << n;
  }
}

TEST(ComPorts, ASocatPtyPairIsAPort) {
  if (!QFileInfo::exists(QStringLiteral("/usr/bin/socat"))) GTEST_SKIP() << "socat is not installed";
  test::ScopedMachineRoot root;
  const QString a = root.path() + QStringLiteral("/ttyA"), b = root.path() + QStringLiteral("/ttyB");
  QProcess socat;
  socat.start(QStringLiteral("/usr/bin/socat"),
              {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
  ASSERT_TRUE(socat.waitForStarted());
  // A started process has not yet created its two links, so the test waits for both before it maps
  // one.
  ASSERT_EQ(waitUntil([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, test::kPatienceMs),
            WaitResult::Done);
  Registry::instance().setString(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune\\COM Ports"),
                                 QStringLiteral("COM3"), a);
  const std::vector<int> ports = existingComPorts();
  EXPECT_NE(std::find(ports.begin(), ports.end(), 3), ports.end());
  socat.terminate();
  // Waiting for the end keeps the process from still running when its QProcess object is
  // destroyed.
  socat.waitForFinished(5000);
}

TEST(SystemInfo, ComputerNameIsTheHostName) {
  EXPECT_FALSE(computerName().isEmpty());
  // The zeroed buffer is passed as one byte shorter than it is, so the name stays terminated even
  // if it is cut.
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  EXPECT_EQ(computerName(), QString::fromLocal8Bit(name));
}

TEST(ShutdownSignal, TermAndIntBecomeAQtSignalInTheMainThread) {
  // Must come before the signals are raised, as fetching the instance is what puts the handlers in
  // place.
  ShutdownSignal& s = ShutdownSignal::instance();
  std::vector<int> got;
  QObject receiver;
  // The receiver is declared after the vector and so destroyed first, which ends the connection
  // before the lambda's reference to the vector becomes invalid.
  QObject::connect(&s, &ShutdownSignal::shutdownRequested, &receiver, [&](int sig) { got.push_back(sig); });
  ::raise(SIGTERM);  // without the handler this would end the test program
  ::raise(SIGINT);
  // The handler's work reaches Qt later through the event loop, so the count is awaited, not
  // checked right after raise.
  EXPECT_TRUE(test::eventually("both signals told", [&] { return got.size() == 2; }));
  EXPECT_EQ(got, (std::vector<int>{SIGTERM, SIGINT}));
  EXPECT_TRUE(s.requested());
  // With two signals received, the number is that of the later one.
  EXPECT_EQ(s.signalNumber(), SIGINT);
  // The signal has asked the close of every wait on a peer; the next test starts without it.
  EXPECT_TRUE(systemCloseAsked());
  EXPECT_EQ(waitUntil([] { return false; }, test::kPatienceMs), WaitResult::Closing);
  // Besides restoring the default handling, this withdraws the request to close that the signals
  // had made.
  ShutdownSignal::uninstall();
  EXPECT_FALSE(systemCloseAsked());
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  pumpEvents(1);
}

TEST(Paths, SpecialFoldersLieBelowTheMachineRoot) {
  test::ScopedMachineRoot root;
  EXPECT_EQ(specialFolder(csidl::CommonAppData), root.path() + QStringLiteral("/ProgramData"));
  EXPECT_EQ(specialFolder(csidl::ProgramFilesCommon), root.path() + QStringLiteral("/Common Files"));
  // Both application data identifiers lead to the same folder; there is no separate one for each
  // user.
  EXPECT_EQ(specialFolder(csidl::AppData), root.path() + QStringLiteral("/ProgramData"));
  EXPECT_EQ(specialFolder(csidl::Windows), root.path());
  for (int c : {csidl::CommonAppData, csidl::ProgramFilesCommon}) EXPECT_TRUE(QFileInfo(specialFolder(c)).isDir());
  EXPECT_FALSE(specialFolder(csidl::CommonAppData).endsWith(QLatin1Char('/')));
  // The answer carries the spelling found on disk, not the lower case that was asked for.
  EXPECT_EQ(findFileNoCase(root.path(), QStringLiteral("programdata")), root.path() + QStringLiteral("/ProgramData"));
}

TEST(HexDigits, BothCasesAndNothingBesideThem) {
  // The rejected characters are the direct neighbours of the three ranges, such as "/" and ":"
  // around the digits. 0xFF10 is a digit outside ASCII, and 0x10041 would pass as "A" (0x41) if it
  // were cut to 16 bits.
  const struct {
    char32_t c;
    int value;
  } cases[] = {{U'0', 0},  {U'9', 9},  {U'a', 10}, {U'f', 15}, {U'A', 10}, {U'F', 15}, {U'/', -1},   {U':', -1},
               {U'@', -1}, {U'G', -1}, {U'`', -1}, {U'g', -1}, {U' ', -1}, {0, -1},    {0xFF10, -1}, {0x10041, -1}};
  for (const auto& c : cases) EXPECT_EQ(hexDigitValue(c.c), c.value) << int(c.c);
  // A QChar's code and a char, the byte above 127 included, read the same.
  EXPECT_EQ(hexDigitValue(QChar(u'e').unicode()), 14);
  EXPECT_EQ(hexDigitValue('e'), 14);
  // Where char is signed this value is negative and turns into a very large code on the way in,
  // which must still give -1.
  EXPECT_EQ(hexDigitValue(char(0xC6)), -1);
}
