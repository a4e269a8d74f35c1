// The controller link as the window sees it: lines from the controller (and from the manual entry
// window), its logon and logoff, and the texts that answer HELP and STATUS?. Until the command
// protocol is in place a line is only traced.
#include "common/DebugLog.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"

namespace kestrune {

void ServiceConsole::SetKIVInformation(const QString& line) { MessageFromController(line); }

void ServiceConsole::MessageFromController(const QString& line) {
  if (!service_) return;
  WriteDebugLine(QStringLiteral("Started MessageFromController (%1) :").arg(service_->ServiceNumber()) + line, 5,
                 indent::In);
  WriteDebugLine(QStringLiteral("Finished MessageFromController"), 5, indent::Out);
}

QString ServiceConsole::GetHelpMessage() const { return {}; }

QString ServiceConsole::GetStatusMessage() const { return {}; }

void ServiceConsole::ControllerLoggedOn(const ControllerClient& client) {
  if (!service_) return;
  setPanel(QStringLiteral("netcontrol"), client.Name + QStringLiteral(" has Control"));
  service_->ControllerConnected();
  server_->SendToController(QStringLiteral("GET_INFORMATION"));
}

void ServiceConsole::ControllerLoggedOff() {
  setPanel(QStringLiteral("netcontrol"), QStringLiteral("No controller connected"));
  if (service_) service_->ControllerDisconnected();
}

}  // namespace kestrune
