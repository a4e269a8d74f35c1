#pragma once
// Shared by the benchmark programs (included as "../BenchSupport.h").
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace kestrune::bench {

// Runs the event loop, sleeping while there is nothing to do, until `done` holds or the limit
// passes; returns `done()`. Unlike a polled wait it reacts to each event at once, so it adds
// nothing to the latencies measured.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 5000) {
  QElapsedTimer t;
  t.start();
  QTimer wake;  // ends a wait that no socket would end
  wake.start(20);
  while (!done() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

}  // namespace kestrune::bench
