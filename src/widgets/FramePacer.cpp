#include "widgets/FramePacer.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kestrune {

FramePacer::FramePacer(QWidget* window, std::function<void()> work)
    : QObject(window), window_(window), work_(std::move(work)) {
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
  if (pending()) return;
  // The frame is looked up once per run, not for every request: finding a widget's screen is
  // not free, and requests come for every cell written.
  if (frame_ <= 0) frame_ = frameMs(window_);
  const qint64 frame = frame_;
  const qint64 since = lastRun_.isValid() ? lastRun_.elapsed() : frame;
  if (since < frame) {
    timer_.start(int(frame - since));
    return;
  }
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
