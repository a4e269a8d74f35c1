/*
 * Ends the test program when one test runs past its limit. The test thread reports starts, ends
 * and restarts of the clock by raising a generation number under the mutex and waking the watcher
 * thread. The watcher sleeps while no test runs and otherwise waits for the number to change; if
 * the limit passes first, it names the test, kills the descendant processes and exits.
 */
#include "support/TestWatchdog.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace kestrune::test {

namespace {

// Kills every process this one started, and theirs (servers, the programs under test): an ended
// test program must not leave them running, holding ports and the output pipe of whoever ran it.
void killDescendants() {
  // The whole process table is read before the first kill, because a killed parent's children are
  // handed to another parent and the link to them would be lost.
  std::multimap<pid_t, pid_t> children;  // parent -> child
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      const pid_t pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // The last bracket is taken since the name may hold brackets too: "42 (a) b) S 7" leaves " S
      // 7", so the state is S and the parent 7.
      const auto close = line.rfind(')');  // the name in brackets may hold blanks
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      children.emplace(parent, pid);
    }
    ::closedir(proc);
  }
  std::vector<pid_t> pending{::getpid()};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
      ::kill(it->second, SIGKILL);
      pending.push_back(it->second);
    }
  }
}

TestWatchdog* g_installed = nullptr;  // the one the test main installed

}  // namespace

TestWatchdog::TestWatchdog(int defaultSeconds) : limit_(defaultSeconds) {
  g_installed = this;
  // The variable overrides the limit given; with 0, or text that is no number, no thread starts
  // and tests run unbounded.
  if (const char* set = std::getenv("KESTRUNE_TEST_DEADLINE")) limit_ = std::chrono::seconds(std::atoi(set));
  if (limit_.count() > 0) thread_ = std::thread([this] { watch(); });
}

TestWatchdog::~TestWatchdog() {
  g_installed = nullptr;
  {
    // Set under the mutex, so the watcher cannot miss it between testing the flag and going to
    // sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TestWatchdog::OnTestStart(const ::testing::TestInfo& test) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = std::string(test.test_suite_name()) + "." + test.name();
    ++generation_;
  }
  changed_.notify_all();
}

void TestWatchdog::restartTheClock() {
  if (!g_installed) return;
  {
    std::lock_guard<std::mutex> lock(g_installed->mutex_);
    ++g_installed->generation_;
  }
  g_installed->changed_.notify_all();
}

void TestWatchdog::OnTestEnd(const ::testing::TestInfo&) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.clear();
    ++generation_;
  }
  changed_.notify_all();
}

void TestWatchdog::watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (running_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const unsigned generation = generation_;
    // A changed generation starts a new wait with the full limit; the predicate keeps a spurious
    // wakeup from doing so.
    if (changed_.wait_for(lock, limit_, [&] { return stopping_ || generation_ != generation; })) continue;
    std::fflush(stdout);
    std::fprintf(stderr,
                 "\n%s has run for %lld s and not ended: it waits for something that does not come, on a wait "
                 "without a deadline of its own. The test program and what it started end here.\n",
                 running_.c_str(), static_cast<long long>(limit_.count()));
    std::fflush(stderr);
    killDescendants();
    // Skips destructors and exit handlers, which would otherwise run while the hung test still
    // uses its objects.
    std::_Exit(1);
  }
}

}  // namespace kestrune::test
