#include "outputs/broadcast/BroadcastOutputs.h"

#include <memory>

#include "outputs/broadcast/cDABOutput.h"
#include "outputs/broadcast/frmDABOutputProperties.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

void registerBroadcastOutputs() {
  outputfactory::registerOutputClass(outputtype::DAB, [] { return std::make_shared<cDABOutput>(); });
  outputdialogs::registerOutputDialog(outputtype::DAB, &frmDABOutputProperties::EditOutput);
}

}  // namespace kestrune
