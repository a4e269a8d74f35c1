// Work and repaints held to the screen's pace: requests within a frame run once, runs and
// repaints keep a frame apart, and the last change is always shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "support/PaintTimes.h"
#include "support/Patience.h"
#include "widgets/FramePacer.h"
#include "widgets/PaintPacer.h"

using namespace kestrune;

namespace {

// The smallest gap between two consecutive times (a large number for fewer than two).
qint64 smallestGap(const std::vector<qint64>& times) {
  qint64 gap = 1 << 30;
  for (size_t i = 1; i < times.size(); ++i) gap = std::min(gap, times[i] - times[i - 1]);
  return gap;
}

// The times of the window's repaint requests that the pacer let through: installed before the
// pacer, so that it sees a request after the pacer did. Paints are timed where the pacer decides,
// since on a busy machine the paint itself may come a little later one time than the next.
class PassedRequests : public QObject {
 public:
  PassedRequests(QWidget* window, const QElapsedTimer& clock) : clock_(clock) { window->installEventFilter(this); }
  std::vector<qint64> at;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) at.push_back(clock_.elapsed());
    return false;
  }

 private:
  const QElapsedTimer& clock_;
};

}  // namespace

// Also for a pacer given a least interval longer than the frame: its runs keep that far apart.
TEST(ScreenPace, RequestsWithinAFrameRunOnceAndRunsKeepAFrameApart) {
  const int frame = FramePacer::frameMs(nullptr);
  for (const int least : {0, 3 * frame}) {
    SCOPED_TRACE(least);
    const int step = std::max(frame, least);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> runs;
    FramePacer pacer(
        nullptr, [&] { runs.push_back(clock.elapsed()); }, least);
    for (int i = 0; i < 5; ++i) pacer.request();
    EXPECT_TRUE(runs.empty()) << "the work runs from the event loop, not inside the request";
    ASSERT_TRUE(test::eventually("the first run", [&] { return runs.size() == 1; })) << runs.size();

    // A request on every pass of the event loop for ten steps.
    qint64 lastRequest = 0;
    while (clock.elapsed() < runs.front() + 10 * step) {
      pacer.request();
      lastRequest = clock.elapsed();
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(test::eventually("no run pending", [&] { return !pacer.pending(); }));
    EXPECT_GE(smallestGap(runs), step - 1);
    EXPECT_GE(runs.back(), lastRequest) << "the last request ran";
  }
}

// A pacer held to a longer interval than the frame runs right after a request that comes a whole
// interval after its last run, not at a time of its own that may fall in the middle of other
// work; with no such request it runs two intervals after the last run.
TEST(ScreenPace, ALongerIntervalRunsFollowTheRequestsThatComeAStepLater) {
  const int least = 5 * FramePacer::frameMs(nullptr);
  QElapsedTimer clock;
  std::vector<qint64> runs;  // after the first run
  FramePacer pacer(
      nullptr, [&] { runs.push_back(clock.isValid() ? clock.elapsed() : -1); }, least);
  pacer.request();
  ASSERT_TRUE(test::eventually("the first run", [&] { return runs.size() == 1; }));
  clock.start();
  pacer.request();  // too soon: it waits
  while (runs.size() == 1 && clock.elapsed() < least + least / 2) QCoreApplication::processEvents();
  if (runs.size() == 1) {
    const qint64 asked = clock.elapsed();
    pacer.request();  // a step later: runs on the next pass
    QCoreApplication::processEvents();
    ASSERT_EQ(runs.size(), 2u) << "ran on the pass after the request";
    EXPECT_GE(runs.back(), asked);
  } else {
    // A machine too busy to look before the wait ran out: it is the one two steps after.
    EXPECT_GE(runs.back(), 2 * least - 1);
  }

  clock.restart();
  pacer.request();
  ASSERT_TRUE(test::eventually("the run that no later request asked for", [&] { return runs.size() == 3; }));
  EXPECT_GE(runs.back(), 2 * least - 1);
}

TEST(ScreenPace, AWindowChangedOnEveryPassIsPaintedOncePerFrame) {
  QWidget window;
  auto* child = new QWidget(&window);
  child->setGeometry(10, 10, 50, 50);
  window.resize(200, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  QElapsedTimer clock;
  clock.start();
  PassedRequests passed(&window, clock);
  auto* pacer = new PaintPacer(&window);
  test::PaintTimes painted(child, clock);
  const int frame = FramePacer::frameMs(&window);

  // Twelve frames, and on a machine too busy for several passes a frame, until a pass has come
  // within a frame of a paint.
  qint64 lastChange = 0;
  while (clock.elapsed() < 12 * frame || (pacer->held() == 0 && clock.elapsed() < test::kPatienceMs)) {
    child->update();
    lastChange = clock.elapsed();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(test::eventually("a paint after the last change",
                               [&] { return !painted.at.empty() && painted.at.back() >= lastChange; }));
  EXPECT_GE(smallestGap(passed.at), frame - 1);
  EXPECT_EQ(pacer->painted(), int(passed.at.size())) << "every request let through is one paint";
  EXPECT_GT(pacer->held(), 0);
}
