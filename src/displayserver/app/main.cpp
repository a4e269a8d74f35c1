// Muxgate, the DAB display server: one window showing the DLS text of a chosen service scrolling
// on a picture of a DAB receiver. Exit code 0 after a normal close, 1 when the start was refused
// (with one line on stderr that says why) or the display was lost.
#include <QApplication>

#include "ProgramHelp.h"

#include "common/DebugLog.h"
#include "common/DisplayWatch.h"
#include "common/StartRefusal.h"
#include "dablink/HostSettings.h"
#include "displayserver/frmServer.h"
#include "platform/CommandLine.h"
#include "platform/InfoSwitches.h"
#include "platform/ProgramIdentity.h"
#include "platform/ShutdownSignal.h"
#include "widgets/DialogUserInterface.h"

int main(int argc, char** argv) {
  using namespace kestrune;
  // --help and --version answer at once, before anything could open a window.
  if (const std::optional<int> answered = answerInfoSwitches(argc, argv, "muxgate", KESTRUNE_VERSION, kHelpText))
    return *answered;
  ProgramIdentity identity;
  identity.exeName = QStringLiteral("Muxgate");
  identity.title = QStringLiteral("Muxgate");
  identity.productName = QStringLiteral("Muxgate");
  ProgramIdentity::set(identity);
  // Without a display the program ends with 1 and says why, as the main program does.
  watchDisplayAtStart();
  QApplication app(argc, argv);
  watchDisplayWhileRunning();
  QApplication::setApplicationName(identity.exeName);
  // The installed desktop entry: Wayland desktops find the icon and the name through it.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrune.muxgate"));
  setProgramCommandLine(windowsCommandLine(argc, argv));
  InitialiseDebugMode();
  installDialogUserInterface();
  dab::shareHostSettings();
  // The window is a tool window; the program ends when it closes, not when Qt counts windows.
  app.setQuitOnLastWindowClosed(false);

  displayserver::frmServer window;
  ShutdownSignal& shutdownSignal = ShutdownSignal::instance();
  // A shutdown of the system closes the window without asking, as its own close box would.
  QObject::connect(&shutdownSignal, &ShutdownSignal::shutdownRequested, &window, [&window](int number) {
    WriteDebugLine(QStringLiteral("frmServer - closing on signal %1").arg(number), 5);
    window.close();
  });
  QObject::connect(
      &window, &displayserver::frmServer::windowClosed, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

  const bool started = window.start();
  // A refused start ends with 1 however its report was closed, by a shutdown signal too.
  if (!started && window.startRefused()) {
    window.close();
    return 1;
  }
  // A shutdown signal during the first-run prompts has closed the window already: a normal close.
  if (window.closed()) return 0;
  if (!started) {
    tellStartRefused(window.promptRefusal());
    window.close();
    return 1;
  }
  window.show();
  return app.exec();
}
