/*
 * Keeps one dialog per output type number in a table shared by registration, lookup and display.
 * Every access checks the number first, because the table is indexed with it directly.
 */
#include "service/OutputDialogs.h"

#include <array>

#include "service/OutputKinds.h"

namespace kestrune::outputdialogs {

namespace {
std::array<Dialog, kNumberOutputTypes + 1>& dialogs() {
  // One slot more than the highest number, so type 17 is the last of 18 slots and slot 0 stays
  // empty.
  static std::array<Dialog, kNumberOutputTypes + 1> d;
  return d;
}
}  // namespace

bool registerOutputDialog(int outputType, Dialog dialog) {
  if (!isOutputKind(outputType)) return false;
  dialogs()[outputType] = std::move(dialog);
  return true;
}

bool hasOutputDialog(int outputType) { return isOutputKind(outputType) && bool(dialogs()[outputType]); }

iKIVOutputPtr showOutputDialog(int outputType, const iKIVOutputPtr& output, QWidget* owner) {
  if (!hasOutputDialog(outputType) || !output) return nullptr;
  // A copy: the dialog may run the message loop, during which its registration can change.
  const Dialog dialog = dialogs()[outputType];
  return dialog(output, owner);
}

ScopedOutputDialog::ScopedOutputDialog(int outputType, Dialog dialog) : type_(outputType) {
  // Must run before the registration below, which overwrites the slot.
  if (isOutputKind(type_)) previous_ = dialogs()[type_];
  registerOutputDialog(type_, std::move(dialog));
}

ScopedOutputDialog::~ScopedOutputDialog() { registerOutputDialog(type_, std::move(previous_)); }

}  // namespace kestrune::outputdialogs
