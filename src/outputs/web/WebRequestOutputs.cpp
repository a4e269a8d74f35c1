/*
 * Registers a factory and an edit dialog for each of two output kinds, HTTP and Encoder. The
 * factories make a new shared object per call; the dialogs are entered by the address of
 * editOutput, with no dialog object built here.
 */
#include "outputs/web/WebRequestOutputs.h"

#include <memory>

#include "outputs/web/cEncoderOutput.h"
#include "outputs/web/cHTTPOutput.h"
#include "outputs/web/frmEncoderOutputProperties.h"
#include "outputs/web/frmHTTPOutputProperties.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

void registerWebRequestOutputs() {
  outputfactory::registerOutputClass(outputtype::HTTP, [] { return std::make_shared<cHTTPOutput>(); });
  outputfactory::registerOutputClass(outputtype::Encoder, [] { return std::make_shared<cEncoderOutput>(); });
  outputdialogs::registerOutputDialog(outputtype::HTTP, &frmHTTPOutputProperties::editOutput);
  outputdialogs::registerOutputDialog(outputtype::Encoder, &frmEncoderOutputProperties::editOutput);
}

}  // namespace kestrune
