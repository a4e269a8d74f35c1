#pragma once
// The service's output operations by type number: the one place that maps a type number and an
// output number to the get, add, replace and remove operation of that kind. Everything that works
// on "the output of this row" (the service window, its tests) goes through these instead of
// choosing the kind's member itself.
#include "service/cKIVService.h"

namespace kestrune {

// The output at that number of the kind; none when the type names no kind or the number is 0 or
// above the kind's count.
iKIVOutputPtr serviceOutput(const cKIVService& service, int outputType, int outputNumber);

// Appends the output to the kind's list (neither started nor stored) and returns its number; 0
// when the type names no kind or there is no output.
int addServiceOutput(cKIVService& service, int outputType, iKIVOutputPtr output);

// Puts `output` at that number through the kind's setter: the output there is removed (and so
// stopped) first; a number above the count appends. False when the type names no kind or there is
// no output.
bool replaceServiceOutput(cKIVService& service, int outputType, int outputNumber, iKIVOutputPtr output);

// Stops and removes the output at that number through the kind's remove operation; the outputs
// behind it move down one number. False when the type names no kind (a number beyond the count
// removes nothing).
bool removeServiceOutput(cKIVService& service, int outputType, int outputNumber);

// The present number of that very output in the kind's list, 0 when it is not there.
int serviceOutputNumber(const cKIVService& service, int outputType, const iKIVOutput* output);

}  // namespace kestrune
