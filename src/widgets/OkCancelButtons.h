#pragma once
// The OK and Cancel buttons of a dialog, right-aligned in one row below its pages: OK is the
// default button, both have the dialogs' button width. The dialog connects them.
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace kestrune {

struct OkCancelButtons {
  QPushButton* ok;
  QPushButton* cancel;
  QHBoxLayout* row;  // for the dialog's layout to take
};

OkCancelButtons makeOkCancelButtons(QWidget* dialog);

}  // namespace kestrune
