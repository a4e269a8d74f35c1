#include "platform/EventWait.h"

#include <QAbstractEventDispatcher>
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
  bool decided = false;
  auto finish = [&](WaitResult r) {
    if (decided) return;
    decided = true;
    result = r;
    loop.quit();
  };
  auto check = [&] {
    if (decided) return;
    if (guarded && !watched)
      finish(WaitResult::GuardDestroyed);
    else if (done && done())
      finish(WaitResult::Done);
    else if (timeoutMs >= 0 && elapsed.elapsed() >= timeoutMs)
      finish(WaitResult::TimedOut);
  };
  QObject::connect(&poll, &QTimer::timeout, &loop, check);
  // Also after every batch of events, so that a wait ends as soon as its condition holds.
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);
  if (guarded)
    QObject::connect(guard, &QObject::destroyed, &loop, [&] { finish(WaitResult::GuardDestroyed); });
  poll.start();
  loop.exec();
  return result;
}

void pumpEvents(int ms) { waitUntil(nullptr, ms); }

}  // namespace kestrune
