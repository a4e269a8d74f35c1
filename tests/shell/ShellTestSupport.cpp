/*
 * Replaces process-wide start-up state (the profile chooser, the command line, the debug mode) in
 * constructors and resets it in destructors, so these objects must live as long as the start-up
 * under test.
 */
#include "ShellTestSupport.h"

#include "ProgramRun.h"
#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "platform/CommandLine.h"

namespace kestrune::test {

ScriptedProfileChooser::ScriptedProfileChooser(QString a) : answer(std::move(a)) {
  // The lambda holds this object's address and reads the answer when asked, so a test may change
  // the answer between offers.
  previous_ = ProfileLibrary::setChooser([this](const ProfileOffer& offer, QWidget*) {
    offers.push_back(offer);
    return answer;
  });
}

ScriptedProfileChooser::~ScriptedProfileChooser() { ProfileLibrary::setChooser(std::move(previous_)); }

StartupEnvironment::StartupEnvironment(const QStringList& arguments) {
  setDebugMode(0);
  resetDebugLogState();
  // The debug switch goes ahead of the test's own arguments.
  setProgramCommandLine(windowsCommandLine(QStringList{QStringLiteral("/DEBUG")} + arguments));
}

StartupEnvironment::~StartupEnvironment() {
  setProgramCommandLine(QString());
  GeneralTools::SetCommandLine(QString());
  setDebugMode(0);
  resetDebugLogState();
}

QStringList StartupEnvironment::debugLines() const { return debugLinesBelow(root()); }

}  // namespace kestrune::test
