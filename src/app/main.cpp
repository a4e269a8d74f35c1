// OlvaneKIV4: publishes what a radio station is playing. Exit code 0 after a normal close, 1 when
// start-up was refused or the display was lost.
#include <QApplication>

#include "ProgramHelp.h"
#include "common/DisplayWatch.h"
#include "platform/CommandLine.h"
#include "platform/InfoSwitches.h"
#include "platform/ProgramIdentity.h"
#include "platform/ShutdownSignal.h"
#include "shell/MainProgram.h"

#define OLVANEKIV4_STRING2(x) #x
#define OLVANEKIV4_STRING(x) OLVANEKIV4_STRING2(x)

int main(int argc, char** argv) {
  using namespace kestrune;
  // --help and --version answer at once, before anything could open a window.
  if (const std::optional<int> answered = answerInfoSwitches(argc, argv, "olvanekiv4", KESTRUNE_VERSION, kHelpText))
    return *answered;
  // First of all: a SIGTERM or SIGINT from here on is a normal close (exit 0), however early.
  ShutdownSignal::catchSignals();
  ProgramIdentity identity;
  identity.exeName = QStringLiteral("OlvaneKIV4");
  identity.productName = QStringLiteral("OlvaneKIV");
  identity.major = OLVANEKIV4_VERSION_MAJOR;
  identity.minor = OLVANEKIV4_VERSION_MINOR;
  identity.revision = OLVANEKIV4_VERSION_REVISION;
  identity.title = QStringLiteral("Kestrune Olvane KIV v" OLVANEKIV4_STRING(
      OLVANEKIV4_VERSION_MAJOR) "." OLVANEKIV4_STRING(OLVANEKIV4_VERSION_MINOR));
  identity.companyName = QStringLiteral(OLVANEKIV4_COMPANY);
  identity.legalCopyright = QStringLiteral(OLVANEKIV4_COPYRIGHT);
  ProgramIdentity::set(identity);
  // Without a display the program ends with 1 and says why, at start and later alike.
  watchDisplayAtStart();
  QApplication app(argc, argv);
  watchDisplayWhileRunning();
  QApplication::setApplicationName(identity.exeName);
  // The installed desktop entry: Wayland desktops find the icon and the name through it.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrune.olvanekiv4"));
  QApplication::setApplicationVersion(identity.versionText());
  QApplication::setOrganizationName(identity.companyName);
  setProgramCommandLine(windowsCommandLine(argc, argv));
  return runMainProgram(app);
}
