#pragma once
// SIGTERM and SIGINT close the display server as a Windows shutdown would close its window: the
// signal is turned into a Qt signal on the GUI thread (a self-pipe read by a socket notifier), so
// the close runs in the ordinary message loop.
#include <QObject>

class QSocketNotifier;

namespace kestrune::displayserver {

class ShutdownSignals : public QObject {
  Q_OBJECT

 public:
  // Catches SIGTERM and SIGINT for the life of the returned object (one per process).
  explicit ShutdownSignals(QObject* parent = nullptr);
  ~ShutdownSignals() override;

 signals:
  void shutdownRequested(int signalNumber);

 private:
  void readPipe();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kestrune::displayserver
