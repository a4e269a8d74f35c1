#include "widgets/FramePacer.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kestrune {

FramePacer::FramePacer(QWidget* window, std::function<void()> work, int leastMs)
    : QObject(window), window_(window), work_(std::move(work)), leastMs_(leastMs) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &FramePacer::run);
}

int FramePacer::frameMs(const QWidget* window) {
  const QScreen* screen = window ? window->screen() : nullptr;
  const double rate = screen ? screen->refreshRate() : 0.0;
  return int(std::ceil(1000.0 / (rate >= 1.0 ? rate : 60.0)));
}

void FramePacer::request() {
  if (posted_) return;
  // The frame is looked up once per run, not for every request: finding a widget's screen is
  // not free, and requests come for every cell written.
  if (frame_ <= 0) frame_ = frameMs(window_);
  const qint64 step = std::max<qint64>(leastMs_, frame_);
  // Held to the screen, a waiting run comes at the next frame whatever is asked meanwhile.
  if (timer_.isActive() && step == frame_) return;
  const qint64 since = lastRun_.isValid() ? lastRun_.elapsed() : step;
  if (since < step) {
    if (timer_.isActive()) return;
    // Held to the screen, the run comes at the next frame. Held to a longer interval, it waits
    // for a request that comes a whole step after the last run and follows it at once, and comes
    // two steps after the last run when none does. In a steady stream of changes (a playout
    // system's lines) the runs then follow the work that asked for them, and never fall in the
    // middle of the next piece of work.
    timer_.start(int((step > frame_ ? 2 * step : step) - since));
    return;
  }
  timer_.stop();
  posted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!posted_) return;  // cancelled meanwhile
        posted_ = false;
        run();
      },
      Qt::QueuedConnection);
}

void FramePacer::run() {
  lastRun_.start();
  frame_ = 0;  // the window may have moved to another screen
  if (work_) work_();
}

}  // namespace kestrune
