/*
 * Checks the type number and the output, then hands the work to the service's private list
 * operations, which it reaches as a friend. A refused call returns 0 or false before the service
 * is touched.
 */
#include "service/ServiceOutputs.h"

#include "service/OutputKinds.h"

namespace kestrune {

iKIVOutputPtr serviceOutput(const cKIVService& service, int outputType, int outputNumber) {
  return service.outputAt(outputType, outputNumber);
}

int addServiceOutput(cKIVService& service, int outputType, iKIVOutputPtr output) {
  if (!isOutputKind(outputType) || !output) return 0;
  return service.addOutput(outputType, std::move(output));
}

bool replaceServiceOutput(cKIVService& service, int outputType, int outputNumber, iKIVOutputPtr output) {
  if (!isOutputKind(outputType) || !output) return false;
  // DAB goes through its public setter, since the plain replacement would skip that extra stop.
  if (outputType == outputtype::DAB)
    service.setDABOutput(outputNumber, std::move(output));  // stops a running DAB output once more first
  else
    service.replaceOutput(outputType, outputNumber, std::move(output));
  return true;
}

bool removeServiceOutput(cKIVService& service, int outputType, int outputNumber) {
  if (!isOutputKind(outputType)) return false;
  service.removeOutput(outputType, outputNumber);
  return true;
}

int serviceOutputNumber(const cKIVService& service, int outputType, const iKIVOutput* output) {
  if (!output) return 0;
  // A type that names no kind has a count of 0, so the loop does not run and the result is 0.
  for (int n = 1; n <= service.OutputCount(outputType); ++n) {
    // Compares addresses, so another output with equal settings does not match.
    if (serviceOutput(service, outputType, n).get() == output) return n;
  }
  return 0;
}

}  // namespace kestrune
