/*
 * Binds two output kinds, Twitter and Facebook, to the code that creates them and to the dialog
 * that edits them. Each kind is entered twice under the same outputtype key, once in the factory
 * registry and once in the dialog registry.
 */
#include "outputs/web/SocialOutputs.h"

#include <memory>

#include "outputs/web/cFacebookOutput.h"
#include "outputs/web/cTwitterOutput.h"
#include "outputs/web/frmFacebookOutputProperties.h"
#include "outputs/web/frmTwitterOutputProperties.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

void registerSocialOutputs() {
  outputfactory::registerOutputClass(outputtype::Twitter, [] { return std::make_shared<cTwitterOutput>(); });
  outputfactory::registerOutputClass(outputtype::Facebook, [] { return std::make_shared<cFacebookOutput>(); });
  outputdialogs::registerOutputDialog(outputtype::Twitter, [](const iKIVOutputPtr& output, QWidget* owner) {
    // The dialog lives on the stack for this one call and is gone once editOutput has given its
    // result.
    frmTwitterOutputProperties dialog(owner);
    return dialog.editOutput(output);
  });
  outputdialogs::registerOutputDialog(outputtype::Facebook, [](const iKIVOutputPtr& output, QWidget* owner) {
    frmFacebookOutputProperties dialog(owner);
    return dialog.editOutput(output);
  });
}

}  // namespace kestrune
