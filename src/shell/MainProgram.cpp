#include "shell/MainProgram.h"

#include <QApplication>
#include <QThread>

#include "widgets/DialogUserInterface.h"
#include "outputs/broadcast/BroadcastOutputs.h"
#include "outputs/web/WebOutputs.h"
#include "platform/ShutdownSignal.h"
#include "shell/AudioBrowserOpeners.h"
#include "shell/frmMain.h"
#include "shell/frmProfileChooser.h"
#include "shell/frmSupportFile.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

int runMainProgram(QApplication& app) {
  installDialogUserInterface();
  installProfileChooserDialog();
  installAudioBrowserOpeners();
  installSupportFileWindow();
  // Before any service opens: without the renderers a social post would go out as raw template
  // text, and a service whose output kinds are not registered loads incompletely.
  InstallServiceRenderers();
  registerWebOutputs();
  registerBroadcastOutputs();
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
