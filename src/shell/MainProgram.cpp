#include "shell/MainProgram.h"

#include <QApplication>
#include <QThread>

#include "platform/ShutdownSignal.h"
#include "shell/MainProgramWiring.h"
#include "shell/frmMain.h"

namespace kestrune {

int runMainProgram(QApplication& app) {
  wireMainProgram();
  // The program ends when its main window unloads, not when Qt counts windows (the splash and the
  // chooser come and go before the main window shows).
  app.setQuitOnLastWindowClosed(false);

  frmMain window;
  app.setWindowIcon(window.windowIcon());
  // A signal caught before (main() catches them first) waits to be told until the loop turns.
  QObject::connect(&ShutdownSignal::instance(), &ShutdownSignal::shutdownRequested, &window,
                   [&window](int number) { window.closeForShutdown(number); });
  if (!window.start()) return window.exitCode();
  // The handlers of the program run in the loop of app.exec() below; a deeper loop is a wait.
  window.setMainLoopLevel(QThread::currentThread()->loopLevel() + 1);
  QObject::connect(
      &window, &frmMain::windowUnloaded, &app, [&window] { QCoreApplication::exit(window.exitCode()); },
      Qt::QueuedConnection);
  return app.exec();
}

}  // namespace kestrune
