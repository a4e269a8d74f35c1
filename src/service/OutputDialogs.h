#pragma once
// The properties dialog of each output kind, reached by type number. The service window opens
// them when an output is added or edited; each output library registers its dialogs at start-up
// beside its classes (outputfactory::registerOutputClass), the same way.
//
// A dialog follows the shared dialog convention: it is shown modally, edits the output that it is
// given and hands back an output after OK, none after Cancel or the close box. What it hands back
// is the output it was given, edited in place, or (the DAB and File/FTP dialogs) an object that
// takes that output's place; the window decides per kind what it does with the result.
// A custom output (type 3) has no dialog of its own: the window opens its base output's.
#include <functional>

#include "service/iKIVOutput.h"

class QWidget;

namespace kestrune::outputdialogs {

using Dialog = std::function<iKIVOutputPtr(const iKIVOutputPtr& output, QWidget* owner)>;

// Registers the dialog of a type (one of the nine type numbers; others are refused with false).
// A later registration replaces the earlier one; an empty dialog removes it.
bool registerOutputDialog(int outputType, Dialog dialog);
bool hasOutputDialog(int outputType);

// Shows the type's dialog for `output`; none when the type has no dialog or the user cancelled.
iKIVOutputPtr showOutputDialog(int outputType, const iKIVOutputPtr& output, QWidget* owner = nullptr);

// Tests: a dialog for the lifetime of the object (for instance a scripted stand-in), then what
// was there before.
class ScopedOutputDialog {
 public:
  ScopedOutputDialog(int outputType, Dialog dialog);
  ~ScopedOutputDialog();
  ScopedOutputDialog(const ScopedOutputDialog&) = delete;
  ScopedOutputDialog& operator=(const ScopedOutputDialog&) = delete;

 private:
  int type_;
  Dialog previous_;
};

}  // namespace kestrune::outputdialogs
