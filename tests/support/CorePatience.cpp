#include "support/CorePatience.h"

#include "platform/EventWait.h"

namespace kestrune::test {

std::string patienceSeconds(int ms) {
  return std::to_string(ms / 1000) + (ms % 1000 ? "." + std::to_string(ms % 1000 / 100) : "") + " s";
}

bool waitFor(const std::function<bool()>& done, int ms) {
  waitUntil(done, ms, nullptr, 1);
  return done();
}

::testing::AssertionResult eventually(const std::string& what, const std::function<bool()>& done, int ms) {
  if (waitUntil(done, ms, nullptr, 5) == WaitResult::Done) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << patienceSeconds(ms) << " for " << what;
}

}  // namespace kestrune::test
