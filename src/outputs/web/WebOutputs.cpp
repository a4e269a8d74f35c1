#include "outputs/web/WebOutputs.h"

#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"

namespace kestrune {

void registerWebOutputs() {}

}  // namespace kestrune
