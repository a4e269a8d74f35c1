/*
 * Registers the file output with its dialog, then calls the registration functions of the social
 * and web-request groups, so that one call from the program covers all three.
 */
#include "outputs/ui/WebOutputs.h"

#include "outputs/file/cFileOutput.h"
#include "outputs/file/ui/frmFileOutputProperties.h"
#include "outputs/ui/SocialOutputs.h"
#include "outputs/ui/WebRequestOutputs.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

void registerWebOutputs() {
  outputfactory::registerOutputClass(outputtype::FileFTP, [] { return std::make_shared<cFileOutput>(); });
  outputdialogs::registerOutputDialog(outputtype::FileFTP, &frmFileOutputProperties::editOutput);
  registerSocialOutputs();
  registerWebRequestOutputs();
}

}  // namespace kestrune
