#pragma once
// Ends the test program, with a message that names the test, when one test runs longer than any
// test may: a test that hangs on a wait without a deadline of its own then fails readably, well
// before ctest's time-out would kill it without a word.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kestrune::test {

class TestWatchdog : public ::testing::EmptyTestEventListener {
 public:
  // The limit is KESTRUNE_TEST_DEADLINE seconds when set (0: no limit, e.g. under valgrind), else
  // `defaultSeconds`.
  explicit TestWatchdog(int defaultSeconds);
  ~TestWatchdog() override;
  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;
  // Starts the running test's time again, as after a wait that is not the test's own (for a
  // machine-wide lock that another run holds).
  static void restartTheClock();

 private:
  void watch();

  std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string running_;  // empty between tests
  unsigned generation_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kestrune::test
