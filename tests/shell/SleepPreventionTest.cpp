// Keeping the system and the display awake over D-Bus, against stand-ins of the desktop's screen
// saver and of the login manager on a private bus, and without any bus at all.
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>

#include "FakeDesktopBus.h"
#include "ProgramRun.h"
#include "common/DebugLog.h"
#include "platform/EventWait.h"
#include "shell/SleepPrevention.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

// Debug mode is on so that the lines the second test looks for are written below the fixture's
// root; the log state is reset on both sides to keep tests apart.
class SleepPreventionTest : public ::testing::Test {
 protected:
  SleepPreventionTest() {
    setDebugMode(10);
    resetDebugLogState();
  }
  ~SleepPreventionTest() override {
    setDebugMode(0);
    resetDebugLogState();
  }
  ScopedMachineRoot root_;
};

TEST_F(SleepPreventionTest, BothServicesAreAskedAndReleasedWhenTheProgramEnds) {
  PrivateBus bus;
  ASSERT_TRUE(bus.started()) << "dbus-daemon (scripts/setup.sh installs it)";
  QDBusConnection peers = bus.connect(QStringLiteral("peers"));
  FakeScreenSaver screenSaver;
  FakeLoginManager login;
  // The objects are registered before the names, so whoever finds a service by its name also finds
  // its object.
  ASSERT_TRUE(peers.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                   QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(peers.registerObject(QStringLiteral("/org/freedesktop/login1"), &login, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(peers.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
  ASSERT_TRUE(peers.registerService(QStringLiteral("org.freedesktop.login1")));

  // The program gets a connection of its own, so its calls travel over the bus as between two
  // processes. It serves as both session and system bus.
  QDBusConnection program = bus.connect(QStringLiteral("program"));
  {
    SleepPrevention prevention;
    prevention.start(program, program, QStringLiteral("Kestrune Olvane KIV v4.0"), QStringLiteral("On air"));
    // The requests are answered through the event loop, so the results are not valid until
    // settled() turns true.
    ASSERT_EQ(waitUntil([&] { return prevention.settled(); }, 10000), WaitResult::Done);
    EXPECT_TRUE(prevention.screenSaverInhibited());
    EXPECT_TRUE(prevention.sleepInhibited());
    EXPECT_EQ(screenSaver.calls, QStringList{"Inhibit(Kestrune Olvane KIV v4.0, On air)"});
    EXPECT_EQ(login.calls, QStringList{"Inhibit(sleep:idle, Kestrune Olvane KIV v4.0, On air, block)"});
    EXPECT_TRUE(login.lockHeld());
    // A second Inhibit would show up as the second recorded call, where UnInhibit is expected
    // below.
    prevention.start(program, program, QStringLiteral("again"), QStringLiteral("again"));  // asks once only
  }
  EXPECT_FALSE(login.lockHeld()) << "the lock closes with the object";
  // The release is a message sent as the object goes and needs the event loop to arrive, hence the
  // wait. The login manager's lock is checked at once.
  EXPECT_EQ(waitUntil([&] { return screenSaver.calls.size() == 2; }, 10000), WaitResult::Done);
  // UnInhibit names the cookie that Inhibit answered with. value(1) gives an empty string if the
  // call never came, so the check fails without reading past the end.
  EXPECT_EQ(screenSaver.calls.value(1), QStringLiteral("UnInhibit(41)"));
  // Qt keeps named connections until they are disconnected, so both are dropped before the private
  // bus goes.
  QDBusConnection::disconnectFromBus(QStringLiteral("program"));
  QDBusConnection::disconnectFromBus(QStringLiteral("peers"));
}

TEST_F(SleepPreventionTest, NoServiceOrNoBusLeavesADebugLineAndNothingElse) {
  PrivateBus bus;
  ASSERT_TRUE(bus.started());
  // Two different failures: this bus works but offers no screen saver, while the other connection
  // never came about.
  QDBusConnection empty = bus.connect(QStringLiteral("empty"));
  const QDBusConnection none =
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
  ASSERT_FALSE(none.isConnected());
  {
    SleepPrevention prevention;
    prevention.start(empty, none, QStringLiteral("KIV"), QStringLiteral("On air"));
    // Failed requests must settle too, or a caller waiting for the outcome would hang.
    ASSERT_EQ(waitUntil([&] { return prevention.settled(); }, 30000), WaitResult::Done);
    EXPECT_FALSE(prevention.screenSaverInhibited());
    EXPECT_FALSE(prevention.sleepInhibited());
  }
  const QStringList lines = debugLinesBelow(root_.path());
  // Compares only the start of a line, so any details after it do not matter.
  auto has = [&](const char* start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& l) { return l.startsWith(QLatin1String(start)); });
  };
  EXPECT_TRUE(has("Sleep prevention: the screen saver could not be inhibited")) << lines.join('\n').toStdString();
  EXPECT_TRUE(has("Sleep prevention: no system bus, the system may sleep"));
  QDBusConnection::disconnectFromBus(QStringLiteral("empty"));
  QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

}  // namespace
}  // namespace kestrune::test
