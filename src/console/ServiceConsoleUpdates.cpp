// When the service updates its outputs: the window's UpdateOutputs, the update timer (new
// information once it has been quiet for 1.5 s, else the periodic updates), the outputs grid's
// refresh timer and the Force Update button.
#include <algorithm>

#include "common/DebugLog.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "platform/Clock.h"
#include "service/OutputKinds.h"

namespace kestrune {

namespace {
const QString kInformationPanel = QStringLiteral("information");

void trace(const QString& text, int indentAction = indent::None) { WriteDebugLine(text, 10, indentAction); }

// Second boundaries passed from `from` to `to`, as the clear time-out of the travel flag counts.
qint64 wholeSecondsBetween(const QDateTime& from, const QDateTime& to) {
  auto seconds = [](const QDateTime& t) {
    const qint64 ms = t.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  };
  return seconds(to) - seconds(from);
}
}  // namespace

void ServiceConsole::MarkInformationChange() {
  LastInformationUpdate = Clock::monotonicMs();
  ++informationChanges_;
}

void ServiceConsole::UpdateOutputs(qint32 ForceMode) {
  trace(QStringLiteral("Start frmService:UpdateOutputs %1").arg(ForceMode), indent::In);
  if (InhibitUpdates) {
    // The marks stay: the first tick after the settings dialog has closed sends them.
    trace(QStringLiteral("Exit frmService:UpdateOutputs - Updates Inhibited"), indent::Out);
    return;
  }
  if (bUnloaded || !service_) {
    trace(QStringLiteral("Exit frmService:UpdateOutputs - Form unloaded"), indent::Out);
    return;
  }
  // One update at a time is the service's rule (cKIVService::request): asked for while its work
  // runs (an output waits with the message loop running), this update is remembered there, in
  // the strongest mode asked for meanwhile, and runs as soon as that work has ended. What is
  // asked for now counts as sent by it.
  BusyScope busy(this);
  QPointer<ServiceConsole> self(this);
  ++updateDepth_;
  tmrUpdateOutputs_.stop();
  clearTravelFlagWhenDue();
  if (self && !bUnloaded) runUpdate(ForceMode);
  if (self) --updateDepth_;
  if (!self || bUnloaded) {
    // The window unloaded while the service updated: the timer stays off, the grids untouched.
    trace(QStringLiteral("Exit frmService:UpdateOutputs - Form unloaded"), indent::Out);
    return;
  }
  startUpdateTimer();
  trace(QStringLiteral("Finish frmService:UpdateOutputs"), indent::Out);
  ServiceWorkEnded();
}

// One update of the service. `self` guards the console: the window may unload, or be destroyed,
// while an output waits.
void ServiceConsole::runUpdate(qint32 mode) {
  QPointer<ServiceConsole> self(this);
  if (!informationWaiting() && mode == updatemode::Periodic) {
    service_->UpdateOutputs(updatemode::Periodic);
    return;
  }
  setPanel(kInformationPanel, QStringLiteral("Information Update received, updating.."));
  if (mode == updatemode::Periodic) mode = updatemode::NewInformation;
  // A change marked while the update waits inside an output is not handled by it: the count read
  // before it began is the one it sent, so the next tick sends the newer information.
  const quint64 handled = informationChanges_;
  service_->UpdateOutputs(mode);
  if (!self || bUnloaded) return;
  LastOutputUpdate = std::max(LastOutputUpdate, handled);
  // Remembered behind the service's running work: the panel and the grid wait for that work.
  if (service_->WorkInProgress()) return;
  setPanel(kInformationPanel, QString());
  if (view_) view_->itemsListChanged();
}

void ServiceConsole::clearTravelFlagWhenDue() {
  if (!service_ || !service_->TravelFlagActivated.isValid() || !service_->TravelFlagDeactivatePending) return;
  if (!service_->TravelFlagDeActivated.isValid()) return;
  if (wholeSecondsBetween(service_->TravelFlagDeActivated, Clock::now()) > service_->TravelFlagDeactivateTimeout)
    service_->TravelClearFlag();
}

void ServiceConsole::startUpdateTimer() { tmrUpdateOutputs_.start(); }

void ServiceConsole::tmrUpdateOutputs_Timer() {
  // The first tick comes later than the others: the outputs get time to connect.
  if (tmrUpdateOutputs_.interval() != options_.updateMs) tmrUpdateOutputs_.setInterval(options_.updateMs);
  const float quiet = static_cast<float>((Clock::monotonicMs() - LastInformationUpdate) / 1000.0);
  // A change marked less than 1.5 s ago holds back every update, the periodic ones included.
  if (quiet >= static_cast<float>(kQuietSeconds)) UpdateOutputs(updatemode::Periodic);
}

void ServiceConsole::tmrUpdateOutputsDisplay_Timer() {
  if (!service_ || (view_ && view_->isMinimised())) return;
  const qint64 now = Clock::monotonicMs();
  if (LastDisplayUpdate >= 0 && (now - LastDisplayUpdate) / 1000.0 < service_->UpdateDisplayInterval) return;
  if (view_) view_->UpdateOutputList();
  LastDisplayUpdate = now;
}

void ServiceConsole::cmdForceUpdate_Click() { UpdateOutputs(updatemode::Forced); }

}  // namespace kestrune
