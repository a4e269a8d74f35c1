#pragma once
// Waits that keep the message loop running (a connection, a send, a modeless dialog).
// The wait ends early when `guard` is destroyed, so a caller never touches a dead object.
#include <QObject>
#include <QPointer>
#include <functional>

namespace kestrune {

enum class WaitResult { Done, TimedOut, GuardDestroyed };

// Runs a QEventLoop until `done()` is true (checked at the start and every `pollMs`; `done` may
// itself wait, it is never entered twice at once), `timeoutMs` has passed (negative: no limit)
// or `guard` (when given) is destroyed, which ends the wait at once.
WaitResult waitUntil(const std::function<bool()>& done, int timeoutMs, QObject* guard = nullptr, int pollMs = 10);

// What a waitUntilWoken() listens to: whoever changes what the wait's condition looks at calls
// wake() afterwards.
class WaitWaker : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void wake() { emit woken(); }

 signals:
  void woken();
};

// Like waitUntil, without a tick: `done()` is checked at the start and after every wake() of
// `waker`, so the wait costs nothing while nothing happens and ends as soon as something does.
WaitResult waitUntilWoken(const std::function<bool()>& done, int timeoutMs, WaitWaker& waker, QObject* guard = nullptr);

// Keeps the message loop running for `ms` milliseconds.
void pumpEvents(int ms);

// Lets the pending events run once from inside work that has no loop of its own (a long task
// that keeps its window and its Stop button alive). While they run, a wait is on the stack just
// as in a nested loop: pumpingEvents() is true, and the program's close waits until the work has
// returned rather than destroying what it returns to.
void processPendingEvents();
bool pumpingEvents();

}  // namespace kestrune
