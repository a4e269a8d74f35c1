#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kestrune {

WaitResult waitUntil(const std::function<bool()>& done, int timeoutMs, QObject* guard, int pollMs) {
  QPointer<QObject> watched(guard);
  const bool guarded = guard != nullptr;
  if (done && done()) return WaitResult::Done;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(pollMs > 0 ? pollMs : 10);
  QElapsedTimer elapsed;
  elapsed.start();
  WaitResult result = WaitResult::TimedOut;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (guarded && !watched) {
      result = WaitResult::GuardDestroyed;
      loop.quit();
    } else if (done && done()) {
      result = WaitResult::Done;
      loop.quit();
    } else if (timeoutMs >= 0 && elapsed.elapsed() >= timeoutMs) {
      result = WaitResult::TimedOut;
      loop.quit();
    }
  });
  if (guarded)
    QObject::connect(guard, &QObject::destroyed, &loop, [&] {
      result = WaitResult::GuardDestroyed;
      loop.quit();
    });
  poll.start();
  loop.exec();
  return result;
}

void pumpEvents(int ms) { waitUntil(nullptr, ms); }

}  // namespace kestrune
