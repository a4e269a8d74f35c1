#pragma once
// SIGTERM and SIGINT close a program as Windows shutting down would. The signal handler only
// writes the signal number to a pipe; a socket notifier turns it into a Qt signal in the main
// thread, where the program can close its windows in its own time. Before that signal is told,
// the close is asked of every wait (askSystemClose): the waits on peers end at once.
#include <QObject>

class QSocketNotifier;

namespace kestrune {

// The one object goes only through deleteLater (QObject's virtual destructor): its own stays private.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class ShutdownSignal : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers for SIGTERM and SIGINT, before anything else of the program: a signal
  // from then on is kept until instance() can tell it, however early it comes. Needs nothing.
  static void catchSignals();
  // The handlers (catchSignals) and the object that tells their signals (needs the application
  // object); made on first use.
  static ShutdownSignal& instance();
  // Restores the previous handlers and forgets the close asked (tests); the object goes with the
  // next event loop turn.
  static void uninstall();

  bool requested() const { return signalNumber_ != 0; }
  int signalNumber() const { return signalNumber_; }  // the last signal received, 0 for none

 signals:
  // Emitted in the main thread once per signal received.
  void shutdownRequested(int signalNumber);

 private:
  ShutdownSignal();
  ~ShutdownSignal() override;
  void readPipe();
  QSocketNotifier* notifier_ = nullptr;
  int signalNumber_ = 0;
};

}  // namespace kestrune
