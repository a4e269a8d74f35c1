/*
 * Compares the monitor list of clsMonitors with the screens Qt reports, and checks how points,
 * windows and centred forms are matched to a monitor. Monitors are numbered from 1 and carry a
 * HANDLE, which is the screen's place in QGuiApplication::screens() plus one; 0 means no monitor.
 * The layout with several screens needs a platform set up for it, so one test starts this same
 * program again as a child and checks its output.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include "widgets/Monitors.h"

using namespace kestrune;

namespace {

TEST(Monitors, EveryScreenIsListedOnceWithItsGeometry) {
  clsMonitors monitors;
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_FALSE(screens.isEmpty());
  ASSERT_EQ(monitors.Count(), screens.size());
  const auto first = monitors.Monitor(1);
  ASSERT_TRUE(first);
  // The two lists may differ in order, so the screen is found through HANDLE. In the three-screen
  // layout below, Monitor(1) is the left screen although Qt is given the primary one first.
  QScreen* s = screens[first->HANDLE() - 1];
  EXPECT_EQ(first->Left(), s->geometry().left());
  EXPECT_EQ(first->Width(), s->geometry().width());
  // Right and Bottom lie one past the last pixel, unlike QRect::right(): a screen 1920 wide at 0
  // has Right 1920, not 1919.
  EXPECT_EQ(first->Right() - first->Left(), first->Width());
  EXPECT_EQ(first->Bottom() - first->Top(), first->Height());
  EXPECT_EQ(first->WorkWidth(), s->availableGeometry().width());
  EXPECT_EQ(monitors.Monitors[0].first, QString::number(first->HANDLE()));
  EXPECT_FALSE(monitors.Monitor(0));
  EXPECT_FALSE(monitors.Monitor(monitors.Count() + 1));
  EXPECT_EQ(monitors.DesktopWidthPx(), s->virtualGeometry().width());
}

TEST(Monitors, PointsAndWindowsFindTheirMonitor) {
  clsMonitors monitors;
  const QRect g = QGuiApplication::primaryScreen()->geometry();
  const qint32 primary = monitors.GetMonitorFromXYPoint(g.left() + 1, g.top() + 1, 0);
  EXPECT_GT(primary, 0);
  // The point lies far off the desktop, so the flag decides: no monitor, or the primary one.
  EXPECT_EQ(monitors.GetMonitorFromXYPoint(-100000, -100000, clsMonitors::MONITOR_DEFAULTTONULL), 0);
  EXPECT_EQ(monitors.GetMonitorFromXYPoint(-100000, -100000, clsMonitors::MONITOR_DEFAULTTOPRIMARY), primary);
  QWidget w;
  // The window is never shown; its geometry is enough to place it.
  w.setGeometry(g.left() + 10, g.top() + 10, 100, 80);
  EXPECT_EQ(monitors.GetMonitorFromWindow(&w, 0), primary);
  EXPECT_EQ(monitors.GetMonitorFromWindow(nullptr, 0), 0);
}

TEST(Monitors, CenterFormOnTheWorkArea) {
  clsMonitors monitors;
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget form;
  form.resize(work.width(), work.height());
  // A form as large as the work area has no space left to share, so it lands on the top left
  // corner. The return value is 0 here and for a null form below, so it does not tell whether
  // anything moved.
  EXPECT_EQ(monitors.CenterFormOnMonitor(&form), 0);
  EXPECT_EQ(form.pos(), work.topLeft());
  form.resize(200, 100);
  monitors.CenterFormOnMonitor(&form, &form);
  // The frame counts, not just the client area. In a work area 1920 wide, a frame 200 wide starts
  // (1920 - 200) / 2 = 860 from the left.
  EXPECT_EQ(form.pos(), QPoint(work.left() + (work.width() - form.frameGeometry().width()) / 2,
                               work.top() + (work.height() - form.frameGeometry().height()) / 2));
  EXPECT_EQ(monitors.CenterFormOnMonitor(nullptr), 0);
}

// Run in a child process whose offscreen platform has three screens: a primary one, one to its
// left (negative x) and a 320 x 240 one to its right, smaller than one 640 x 480 probing cell.
TEST(MonitorsChild, ThreeScreensIncludingATinyOne) {
  // An ordinary run of all tests lacks the three screens, so the test skips itself unless the
  // parent has set this variable.
  if (qEnvironmentVariableIsEmpty("KESTRUNE_MONITOR_CHILD"))
    GTEST_SKIP() << "runs inside SmallAndLeftMonitorsAreListed";
  clsMonitors monitors;
  ASSERT_EQ(monitors.Count(), 3);
  EXPECT_EQ(monitors.Monitor(1)->Left(), -1280);  // the row is read from the desktop's left edge
  EXPECT_EQ(monitors.Monitor(2)->Left(), 0);
  EXPECT_EQ(monitors.Monitor(3)->Left(), 1920);
  EXPECT_EQ(monitors.Monitor(3)->Width(), 320);
  EXPECT_EQ(monitors.Monitor(3)->Height(), 240);
  EXPECT_EQ(monitors.DesktopLeftPx(), -1280);
  // The desktop reaches from -1280 to 2240, which is 3520 pixels.
  EXPECT_EQ(monitors.DesktopWidthPx(), 1280 + 1920 + 320);
  EXPECT_EQ(monitors.GetMonitorFromXYPoint(2000, 100, 0), monitors.Monitor(3)->HANDLE());
}

TEST(Monitors, SmallAndLeftMonitorsAreListed) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screens.json"));
  QFile f(config);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"screens": [
    {"name":"primary","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
    {"name":"left","x":-1280,"y":0,"width":1280,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
    {"name":"tiny","x":1920,"y":0,"width":320,"height":240,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
  // Closing flushes the buffered text; the child could otherwise read an incomplete file.
  f.close();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Qt picks its platform when the application object is created, so the layout cannot be changed
  // in this process.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
  env.insert(QStringLiteral("KESTRUNE_MONITOR_CHILD"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=MonitorsChild.ThreeScreensIncludingATinyOne")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // The exit code is 0 for a skipped test too, or when the filter matches nothing. Counting one
  // passed test shows that the checks really ran.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
