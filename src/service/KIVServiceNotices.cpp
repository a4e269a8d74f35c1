// Controller notices and the travel (traffic-announcement) flag of cKIVService.
#include "platform/Clock.h"
#include "service/ServiceInternals.h"
#include "service/cKIVService.h"

namespace kestrune {

using serviceinternal::trace;

// Calls the outputs directly rather than through request(), so a notice is neither deferred while
// an update is running nor dropped while the program is closing.
void cKIVService::notifyDabOutputs(bool connected) {
  const QString name = connected ? QStringLiteral("ControllerConnected") : QStringLiteral("ControllerDisconnected");
  trace(10, QStringLiteral("Start cKIVService:") + name, indent::In);
  // A local copy of the flag, which stays readable if an output's call destroys the service; it is
  // tested before the loop touches a member again.
  auto alive = alive_;
  for (int n = 1; n <= OutputCount(outputtype::DAB); ++n) {
    iKIVOutputPtr output = outputAt(outputtype::DAB, n);
    if (!output) continue;
    trace(-1, QStringLiteral("Notifying DAB %1").arg(n));
    callOutput(connected ? "ControllerConnected" : "ControllerDisconnected", outputtype::DAB, n, [&] {
      if (connected)
        output->ControllerConnected(this);
      else
        output->ControllerDisconnected(this);
    });
    if (!*alive) break;
  }
  trace(10, QStringLiteral("Finish cKIVService:") + name, indent::Out);
}

void cKIVService::ControllerConnected() { notifyDabOutputs(true); }

void cKIVService::ControllerDisconnected() { notifyDabOutputs(false); }

void cKIVService::TravelActivateFlag() {
  // The state changes at once, also when the send itself has to wait for running work: the
  // window's next decisions read it.
  TravelFlagActivated = Clock::now();
  TravelFlagDeactivatePending = false;
  TravelFlagDeActivated = QDateTime();
  request({Work::TravelActivate, updatemode::NewInformation});
}

// Only marks the flag as waiting to be cleared and notes when; nothing is sent, and
// TravelFlagActivated stays set until TravelClearFlag.
void cKIVService::TravelClearFlagPending() {
  TravelFlagDeactivatePending = true;
  TravelFlagDeActivated = Clock::now();
}

void cKIVService::TravelClearFlag() {
  TravelFlagActivated = QDateTime();
  TravelFlagDeactivatePending = false;
  TravelFlagDeActivated = QDateTime();
  // While the service is busy this replaces a travel send still waiting: if that was an
  // activation, only the clear is sent.
  request({Work::TravelClear, updatemode::NewInformation});
}

}  // namespace kestrune
