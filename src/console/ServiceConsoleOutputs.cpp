// The service's outputs as the window drives them: started when the service opens, their status
// reports, and the progress events of each update that colour the outputs grid.
#include "common/DebugLog.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "service/OutputKinds.h"
#include "service/ServiceOutputs.h"

namespace kestrune {

namespace {
// The order in which an opening service's outputs are started, kind by kind.
constexpr int kStartOrder[] = {outputtype::FileFTP, outputtype::Encoder,  outputtype::KIVRelay,
                               outputtype::Twitter, outputtype::Facebook, outputtype::HTTP,
                               outputtype::DAB,     outputtype::Serial,   outputtype::Custom};

}  // namespace

void ServiceConsole::StartOutputs() {
  QPointer<ServiceConsole> self(this);
  for (int type : kStartOrder) {
    for (int n = 1; self && service_ && n <= service_->OutputCount(type); ++n) {
      // Held here: an output that runs the message loop while it starts may see its list change.
      iKIVOutputPtr output = serviceOutput(*service_, type, n);
      if (output) output->StartOutput(this);
    }
  }
}

void ServiceConsole::UpdateStatusDisplay(iKIVOutput* KIVOutput) {
  if (!KIVOutput || !service_ || bUnloaded) return;
  qint32 type = 0;
  int number = 0;
  if (!service_->GetOutputIndex(KIVOutput, type, number)) {
    // The look-up does not search the File/FTP kind, whose outputs report only that they wait for
    // their server: their row is found here.
    number = 0;
    for (int n = 1; n <= service_->OutputCount(outputtype::FileFTP) && number == 0; ++n)
      if (serviceOutput(*service_, outputtype::FileFTP, n).get() == KIVOutput) number = n;
    if (number == 0) return;
    type = outputtype::FileFTP;
  }
  if (view_) view_->refreshOutputStatus(type, number);
}

void ServiceConsole::OutputUpdateStarting(qint32 outputType, int outputNumber) {
  if (view_ && !bUnloaded) view_->outputUpdateProgress(outputType, outputNumber, statuscolour::Yellow);
}

void ServiceConsole::OutputUpdateUpdating(qint32 outputType, int outputNumber) {
  if (view_ && !bUnloaded) view_->outputUpdateProgress(outputType, outputNumber, statuscolour::Yellow);
}

void ServiceConsole::OutputUpdateUpdated(qint32 outputType, int outputNumber) {
  if (view_ && !bUnloaded) view_->outputUpdateProgress(outputType, outputNumber, statuscolour::Green);
}

void ServiceConsole::OutputUpdateFinished(qint32 outputType, int outputNumber) {
  if (view_ && !bUnloaded) view_->outputUpdateProgress(outputType, outputNumber, statuscolour::White);
}

}  // namespace kestrune
