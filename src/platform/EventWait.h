#pragma once
// Waits that keep the message loop running (a connection, a send, a modeless dialog).
// The wait ends early when `guard` is destroyed, so a caller never touches a dead object.
//
// A wait on a peer (waitUntil, waitUntilWoken, pumpEvents) also ends at once when the system asks
// the program to close (askSystemClose): a peer that takes the connection and never answers must
// not hold the close, and a wait that starts after the close has been asked returns at once. Only
// a wait on a window the close shuts itself (a dialog, a browser) goes on: waitForWindow.
#include <QObject>
#include <QPointer>
#include <functional>

namespace kestrune {

enum class WaitResult {
  Done,
  TimedOut,
  GuardDestroyed,
  Closing,  // the system asked the program to close: nothing more is waited for
};

// The system's close (SIGTERM, SIGINT): from now on every wait on a peer ends at once, and the
// ones running end with Closing. Asked once per program; a second ask changes nothing.
void askSystemClose();
bool systemCloseAsked();
// For tests that ask the close: the next test starts with none asked.
void forgetSystemClose();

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

// Keeps the message loop running for `ms` milliseconds (less when the system close is asked).
void pumpEvents(int ms);

// Like waitUntil, for a wait that the system close does not end: on a window that the close shuts
// itself, or a test's own wait for what the close does.
WaitResult waitForWindow(const std::function<bool()>& done, int timeoutMs, QObject* guard = nullptr, int pollMs = 10);

// Lets the pending events run once from inside work that has no loop of its own (a long task
// that keeps its window and its Stop button alive). While they run, a wait is on the stack just
// as in a nested loop: pumpingEvents() is true, and the program's close waits until the work has
// returned rather than destroying what it returns to.
void processPendingEvents();
bool pumpingEvents();

}  // namespace kestrune
