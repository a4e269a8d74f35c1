/*
 * The two waits with a condition share one loop, waitForWindow, and differ in what they hand back:
 * a plain bool or a test assertion that names the wait.
 */
#include "support/CorePatience.h"

#include <QObject>
#include <QTimer>

#include "platform/EventWait.h"

namespace kestrune::test {

std::string patienceSeconds(int ms) {
  // Tenths are cut, not rounded: 2550 gives "2.5 s" and 2050 gives "2.0 s".
  return std::to_string(ms / 1000) + (ms % 1000 ? "." + std::to_string(ms % 1000 / 100) : "") + " s";
}

bool waitFor(const std::function<bool()>& done, int ms) {
  waitForWindow(done, ms, nullptr, 1);
  return done();
}

::testing::AssertionResult eventually(const std::string& what, const std::function<bool()>& done, int ms) {
  if (waitForWindow(done, ms, nullptr, 5) == WaitResult::Done) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << patienceSeconds(ms) << " for " << what;
}

::testing::AssertionResult queuedCallsRan(int ms) {
  // Declared before `ran`, yet the timer cannot fire after a return.
  QObject context;  // the call goes with it should the wait give up
  bool ran = false;
  QTimer::singleShot(0, &context, [&ran] { ran = true; });
  return eventually(
      "the calls queued before to run", [&ran] { return ran; }, ms);
}

}  // namespace kestrune::test
