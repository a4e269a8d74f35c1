/*
 * Enters the Twitter and Facebook outputs in the factory and their editors in the dialog table,
 * both keyed by output type.
 */
#include "outputs/ui/SocialOutputs.h"

#include <memory>

#include "outputs/social/cFacebookOutput.h"
#include "outputs/social/cTwitterOutput.h"
#include "outputs/social/ui/frmFacebookOutputProperties.h"
#include "outputs/social/ui/frmTwitterOutputProperties.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

void registerSocialOutputs() {
  outputfactory::registerOutputClass(outputtype::Twitter, [] { return std::make_shared<cTwitterOutput>(); });
  outputfactory::registerOutputClass(outputtype::Facebook, [] { return std::make_shared<cFacebookOutput>(); });
  // Here editOutput is called on a dialog object, so a lambda supplies one. The dialog lives on
  // the stack and is destroyed on return, before its owner; the returned pointer does not depend
  // on it.
  outputdialogs::registerOutputDialog(outputtype::Twitter, [](const iKIVOutputPtr& output, QWidget* owner) {
    frmTwitterOutputProperties dialog(owner);
    return dialog.editOutput(output);
  });
  outputdialogs::registerOutputDialog(outputtype::Facebook, [](const iKIVOutputPtr& output, QWidget* owner) {
    frmFacebookOutputProperties dialog(owner);
    return dialog.editOutput(output);
  });
}

}  // namespace kestrune
