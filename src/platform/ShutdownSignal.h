#pragma once
// SIGTERM and SIGINT close a program as Windows shutting down would. The signal handler only
// writes the signal number to a pipe; a socket notifier turns it into a Qt signal in the main
// thread, where the program can close its windows in its own time.
#include <QObject>

class QSocketNotifier;

namespace kestrune {

class ShutdownSignal : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers for SIGTERM and SIGINT on first use (needs the application object).
  static ShutdownSignal& instance();
  // Restores the previous handlers (tests); the object goes with the next event loop turn.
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
