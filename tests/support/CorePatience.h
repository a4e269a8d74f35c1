#pragma once
// The waits of Patience.h that need no windows: a test program without Qt Gui (the engine's) waits
// with these, the window tests get them through Patience.h. Each waits on a condition, never for a
// fixed time, and gives up after a deadline generous enough for a heavily loaded machine (a test
// may run ten times slower there), failing the running test with what it waited for.
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrune::test {

// The deadline of one wait for something that normally takes milliseconds.
constexpr int kPatienceMs = 20000;

// Runs the event loop until `done()` holds (checked every millisecond) or `ms` pass; returns
// `done()`.
bool waitFor(const std::function<bool()>& done, int ms = kPatienceMs);

// Runs the event loop until `done()` holds (checked every few milliseconds). When `ms` pass first,
// the result is a failure that says "waited <n> s for <what>".
::testing::AssertionResult eventually(const std::string& what, const std::function<bool()>& done, int ms = kPatienceMs);

// Runs the event loop until the calls queued before this one (zero-time timers, queued calls)
// have run, in the order they were queued: what a focus or a click set going has then happened,
// or will not happen.
::testing::AssertionResult queuedCallsRan(int ms = kPatienceMs);

// A wait's length as its failure says it ("20 s", "2.5 s").
std::string patienceSeconds(int ms);

}  // namespace kestrune::test
