/*
 * Registers the FileFTP output with its factory and its edit dialog, then runs the social and the
 * web request registrations, so that one call to registerWebOutputs brings in all three groups.
 */
#include "outputs/web/WebOutputs.h"

#include "outputs/web/SocialOutputs.h"
#include "outputs/web/WebRequestOutputs.h"
#include "outputs/web/cFileOutput.h"
#include "outputs/web/frmFileOutputProperties.h"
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
