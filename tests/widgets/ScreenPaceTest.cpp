// Work and repaints held to the screen's pace: requests within a frame run once, runs and
// repaints keep a frame apart, and the last change is always shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>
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

TEST(ScreenPace, RequestsWithinAFrameRunOnceAndRunsKeepAFrameApart) {
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> runs;
  FramePacer pacer(nullptr, [&] { runs.push_back(clock.elapsed()); });
  const int frame = FramePacer::frameMs(nullptr);
  for (int i = 0; i < 5; ++i) pacer.request();
  EXPECT_TRUE(runs.empty()) << "the work runs from the event loop, not inside the request";
  ASSERT_TRUE(test::eventually("the first run", [&] { return runs.size() == 1; })) << runs.size();

  // A request on every pass of the event loop for ten frames.
  qint64 lastRequest = 0;
  while (clock.elapsed() < runs.front() + 10 * frame) {
    pacer.request();
    lastRequest = clock.elapsed();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(test::eventually("no run pending", [&] { return !pacer.pending(); }));
  EXPECT_GE(smallestGap(runs), frame - 1);
  EXPECT_GE(runs.back(), lastRequest) << "the last request ran";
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
