#pragma once
// Waits for the tests that hold on a machine of any speed: each waits on a condition, never for a
// fixed time, and gives up after a deadline generous enough for a heavily loaded machine (a test
// may run ten times slower there), failing the running test with what it waited for. The waits
// that need no windows are in CorePatience.h; these add the windows'.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <source_location>
#include <string>

#include "support/CorePatience.h"

namespace kestrune::test {

// True once `w` is shown and its window is the active one (it has the keyboard).
bool shownAndActive(const QWidget* w);

// The shown top-level window of type W, if any.
template <class W>
W* shownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) return found;
  return nullptr;
}

// Drives a call that blocks in an event loop of its own (a modeless wait, a browse, a nested
// loop): `step` runs from inside that loop as soon as `ready()` holds. The object also bounds the
// call: should it still block `ms` after the object was made, before the step ran or after it, the
// running test fails saying what it waited for and `unblock` runs to end the wait (by default
// every window is closed). Make it just before the blocking call, in a scope that ends with it.
class StepWhenReady {
 public:
  StepWhenReady(std::string what, std::function<bool()> ready, std::function<void()> step,
                std::function<void()> unblock = {}, int ms = kPatienceMs,
                std::source_location where = std::source_location::current());
  ~StepWhenReady();
  StepWhenReady(const StepWhenReady&) = delete;
  StepWhenReady& operator=(const StepWhenReady&) = delete;
  bool stepped() const { return stepped_; }

 private:
  void check();

  std::string what_;
  std::function<bool()> ready_;
  std::function<void()> step_;
  std::function<void()> unblock_;
  int ms_;
  std::source_location where_;
  bool stepped_ = false;
  bool gaveUp_ = false;
  QTimer poll_;
  QElapsedTimer since_;
};

}  // namespace kestrune::test
