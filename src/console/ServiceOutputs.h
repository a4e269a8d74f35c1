#pragma once
// An output of a service by type number and output number, through the getter of its kind.
#include "service/cKIVService.h"

namespace kestrune {

// None when the type names no kind or the number is 0 or above the kind's count.
iKIVOutputPtr serviceOutput(const cKIVService& service, int outputType, int outputNumber);

}  // namespace kestrune
