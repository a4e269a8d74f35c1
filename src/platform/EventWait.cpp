#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kestrune {

namespace {

// Tells the running waits that the system close has been asked.
class CloseBell : public QObject {
  Q_OBJECT
 signals:
  void rung();
};

bool g_closeAsked = false;

CloseBell& closeBell() {
  static CloseBell* bell = new CloseBell;  // lives as long as the program; never destroyed
  return *bell;
}

enum class OnClose { Ends, GoesOn };

// The one wait: a QEventLoop that checks `done` on a tick (pollMs above 0), on the waker's
// wake-ups, or both.
WaitResult runWait(const std::function<bool()>& done, int timeoutMs, QObject* guard, int pollMs, WaitWaker* waker,
                   OnClose onClose) {
  QPointer<QObject> watched(guard);
  const bool guarded = guard != nullptr;
  const bool closeEnds = onClose == OnClose::Ends;
  if (done && done()) return WaitResult::Done;
  if (closeEnds && g_closeAsked) return WaitResult::Closing;
  QEventLoop loop;
  QTimer poll;
  QTimer limit;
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
  bool again = false;     // woken while checking: look once more afterwards
  auto check = [&](bool woken) {
    if (decided) return;
    if (checking) {
      again = again || woken;
      return;
    }
    checking = true;
    do {
      again = false;
      if (guarded && !watched)
        finish(WaitResult::GuardDestroyed);
      else if (done && done())
        finish(WaitResult::Done);
      else if (timeoutMs >= 0 && elapsed.elapsed() >= timeoutMs)
        finish(WaitResult::TimedOut);
    } while (again && !decided);
    checking = false;
  };
  if (pollMs > 0) {
    poll.setInterval(pollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] { check(false); });
    poll.start();
  } else if (timeoutMs >= 0) {
    limit.setSingleShot(true);
    // A coarse timer may fire a little early; the limit is a promise of the least time waited.
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
      // Qt starts a timer from the time of its last look at the clock, so even a precise one can
      // fire a millisecond or so before the limit: wait out the rest.
      const qint64 left = timeoutMs - elapsed.elapsed();
      if (left > 0) {
        limit.start(int(left));
        return;
      }
      check(false);
      finish(WaitResult::TimedOut);
    });
    limit.start(timeoutMs);
  }
  if (waker) QObject::connect(waker, &WaitWaker::woken, &loop, [&] { check(true); });
  if (guarded) QObject::connect(guard, &QObject::destroyed, &loop, [&] { finish(WaitResult::GuardDestroyed); });
  if (closeEnds) QObject::connect(&closeBell(), &CloseBell::rung, &loop, [&] { finish(WaitResult::Closing); });
  loop.exec();
  return result;
}

}  // namespace

void askSystemClose() {
  if (g_closeAsked) return;
  g_closeAsked = true;
  emit closeBell().rung();
}

bool systemCloseAsked() { return g_closeAsked; }

void forgetSystemClose() { g_closeAsked = false; }

WaitResult waitUntil(const std::function<bool()>& done, int timeoutMs, QObject* guard, int pollMs) {
  return runWait(done, timeoutMs, guard, pollMs > 0 ? pollMs : 10, nullptr, OnClose::Ends);
}

WaitResult waitUntilWoken(const std::function<bool()>& done, int timeoutMs, WaitWaker& waker, QObject* guard) {
  return runWait(done, timeoutMs, guard, 0, &waker, OnClose::Ends);
}

WaitResult waitForWindow(const std::function<bool()>& done, int timeoutMs, QObject* guard, int pollMs) {
  return runWait(done, timeoutMs, guard, pollMs > 0 ? pollMs : 10, nullptr, OnClose::GoesOn);
}

void pumpEvents(int ms) { waitUntil(nullptr, ms); }

namespace {
int g_pumpDepth = 0;
}

void processPendingEvents() {
  struct Depth {
    Depth() { ++g_pumpDepth; }
    ~Depth() { --g_pumpDepth; }
  } depth;
  QCoreApplication::processEvents();
}

bool pumpingEvents() { return g_pumpDepth > 0; }

}  // namespace kestrune

#include "EventWait.moc"
