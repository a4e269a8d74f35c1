#include "outputs/broadcast/BroadcastOutputs.h"

#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"

namespace kestrune {

void registerBroadcastOutputs() {}

}  // namespace kestrune
