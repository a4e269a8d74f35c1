/*
 * Compares clsMonitors with the screens that Qt itself reports, so the expected numbers come from
 * the running desktop. The tests depend on one numbering: monitors count from 1 and 0 stands for
 * none, which lets lookups by point and by window be compared directly.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "common/Monitors.h"

using namespace kestrune;

namespace {

TEST(Monitors, EveryScreenIsListedOnceWithItsGeometry) {
  clsMonitors monitors;
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_FALSE(screens.isEmpty());
  ASSERT_EQ(monitors.Count(), screens.size());
  const auto first = monitors.Monitor(1);
  ASSERT_TRUE(first);
  // HANDLE is a position in Qt's screen list counted from 1, so handle 1 means screens[0].
  QScreen* s = screens[first->HANDLE() - 1];
  EXPECT_EQ(first->Left(), s->geometry().left());
  EXPECT_EQ(first->Width(), s->geometry().width());
  EXPECT_EQ(first->Right() - first->Left(), first->Width());
  EXPECT_EQ(first->Bottom() - first->Top(), first->Height());
  EXPECT_EQ(first->WorkWidth(), s->availableGeometry().width());
  EXPECT_EQ(monitors.Monitors[0].first, QString::number(first->HANDLE()));
  // Valid numbers run from 1 to Count: with two screens, 0 and 3 both give an empty result.
  EXPECT_FALSE(monitors.Monitor(0));
  EXPECT_FALSE(monitors.Monitor(monitors.Count() + 1));
  EXPECT_EQ(monitors.DesktopWidthPx(), s->virtualGeometry().width());
}

TEST(Monitors, PointsAndWindowsFindTheirMonitor) {
  clsMonitors monitors;
  const QRect g = QGuiApplication::primaryScreen()->geometry();
  const qint32 primary = monitors.GetMonitorFromXYPoint(g.left() + 1, g.top() + 1, 0);
  EXPECT_GT(primary, 0);
  // This point lies far off the desktop, so the flag alone decides between 0 and the primary
  // monitor.
  EXPECT_EQ(monitors.GetMonitorFromXYPoint(-100000, -100000, clsMonitors::MONITOR_DEFAULTTONULL), 0);
  EXPECT_EQ(monitors.GetMonitorFromXYPoint(-100000, -100000, clsMonitors::MONITOR_DEFAULTTOPRIMARY), primary);
  QWidget w;
  w.setGeometry(g.left() + 10, g.top() + 10, 100, 80);
  EXPECT_EQ(monitors.GetMonitorFromWindow(&w, 0), primary);
  EXPECT_EQ(monitors.GetMonitorFromWindow(nullptr, 0), 0);
}

TEST(Monitors, CenterFormOnTheWorkArea) {
  clsMonitors monitors;
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget form;
  form.resize(work.width(), work.height());
  EXPECT_EQ(monitors.CenterFormOnMonitor(&form), 0);
  EXPECT_EQ(form.pos(), work.topLeft());
  form.resize(200, 100);
  monitors.CenterFormOnMonitor(&form, &form);
  // With a work area 800 wide and a frame 200 wide, the left offset is (800 - 200) / 2 = 300.
  EXPECT_EQ(form.pos(), QPoint(work.left() + (work.width() - form.frameGeometry().width()) / 2,
                               work.top() + (work.height() - form.frameGeometry().height()) / 2));
  EXPECT_EQ(monitors.CenterFormOnMonitor(nullptr), 0);
}

}  // namespace
