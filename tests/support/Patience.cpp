/*
 * Lets a test act from inside a blocking call and bounds how long that call may last. A 5 ms
 * timer, which fires only while an event loop runs, drives check(), and check() either runs the
 * step once or gives up. The timer keeps ticking after the step, so one deadline covers both the
 * wait for the condition and the rest of the call.
 */
#include "support/Patience.h"

#include <QApplication>
#include <QWidget>

namespace kestrune::test {

bool shownAndActive(const QWidget* w) { return w && w->isVisible() && QApplication::activeWindow() == w->window(); }

StepWhenReady::StepWhenReady(std::string what, std::function<bool()> ready, std::function<void()> step,
                             std::function<void()> unblock, int ms, std::source_location where)
    : what_(std::move(what)),
      ready_(std::move(ready)),
      step_(std::move(step)),
      unblock_(std::move(unblock)),
      ms_(ms),
      where_(where) {
  since_.start();
  poll_.setInterval(5);
  QObject::connect(&poll_, &QTimer::timeout, [this] { check(); });
  poll_.start();
}

StepWhenReady::~StepWhenReady() { poll_.stop(); }

void StepWhenReady::check() {
  if (gaveUp_) return;
  // Tested before readiness, so a condition that comes true only past the deadline fails the test
  // instead of running the step.
  if (since_.elapsed() >= ms_) {
    gaveUp_ = true;
    poll_.stop();
    if (stepped_)
      ADD_FAILURE_AT(where_.file_name(), int(where_.line()))
          << "still blocked " << patienceSeconds(ms_) << " after it began, although " << what_
          << " came and was acted on";
    else
      ADD_FAILURE_AT(where_.file_name(), int(where_.line())) << "waited " << patienceSeconds(ms_) << " for " << what_;
    if (unblock_)
      unblock_();
    else
      QApplication::closeAllWindows();
    return;
  }
  if (stepped_ || !ready_()) return;
  stepped_ = true;  // before the step: it may run an event loop in which this timer fires again
  step_();
}

}  // namespace kestrune::test
