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
  bool decided = false;
  auto finish = [&](WaitResult r) {
    if (decided) return;
    decided = true;
    result = r;
    loop.quit();
  };
  bool checking = false;  // done() may run an event loop of its own: no nested checks
  auto check = [&] {
    if (decided || checking) return;
    checking = true;
    if (guarded && !watched)
      finish(WaitResult::GuardDestroyed);
    else if (done && done())
      finish(WaitResult::Done);
    else if (timeoutMs >= 0 && elapsed.elapsed() >= timeoutMs)
      finish(WaitResult::TimedOut);
    checking = false;
  };
  QObject::connect(&poll, &QTimer::timeout, &loop, check);
  if (guarded)
    QObject::connect(guard, &QObject::destroyed, &loop, [&] { finish(WaitResult::GuardDestroyed); });
  poll.start();
  loop.exec();
  return result;
}

void pumpEvents(int ms) { waitUntil(nullptr, ms); }

}  // namespace kestrune
