#include "outputs/broadcast/BroadcastOutputs.h"

#include <memory>

#include "outputs/broadcast/cDABOutput.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

void registerBroadcastOutputs() {
  outputfactory::registerOutputClass(outputtype::DAB, [] { return std::make_shared<cDABOutput>(); });
}

}  // namespace kestrune
