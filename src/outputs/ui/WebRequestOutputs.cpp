/*
 * Ties the HTTP and encoder types to a maker function in the factory and to an edit function in
 * the dialog table.
 */
#include "outputs/ui/WebRequestOutputs.h"

#include <memory>

#include "outputs/http/cHTTPOutput.h"
#include "outputs/http/ui/frmHTTPOutputProperties.h"
#include "outputs/streaming/cEncoderOutput.h"
#include "outputs/streaming/ui/frmEncoderOutputProperties.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

void registerWebRequestOutputs() {
  outputfactory::registerOutputClass(outputtype::HTTP, [] { return std::make_shared<cHTTPOutput>(); });
  outputfactory::registerOutputClass(outputtype::Encoder, [] { return std::make_shared<cEncoderOutput>(); });
  outputdialogs::registerOutputDialog(outputtype::HTTP, &frmHTTPOutputProperties::editOutput);
  // editOutput is static, so its address serves as a plain function and the table needs no dialog
  // object beforehand.
  outputdialogs::registerOutputDialog(outputtype::Encoder, &frmEncoderOutputProperties::editOutput);
}

}  // namespace kestrune
