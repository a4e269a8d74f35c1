#include "outputs/web/WebRequestOutputs.h"

#include <memory>

#include "outputs/web/cEncoderOutput.h"
#include "outputs/web/cHTTPOutput.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

void registerWebRequestOutputs() {
  outputfactory::registerOutputClass(outputtype::HTTP, [] { return std::make_shared<cHTTPOutput>(); });
  outputfactory::registerOutputClass(outputtype::Encoder, [] { return std::make_shared<cEncoderOutput>(); });
}

}  // namespace kestrune
