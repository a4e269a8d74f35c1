#pragma once
// What the support-file window's logic needs of its window. frmSupportFile implements it; the
// logic decides what the controls show and the window only shows it.
class QWidget;

namespace kestrune {

class iSupportFileView {
 public:
  enum class Control { Reason, AddCart, SupportId };

  virtual ~iSupportFileView() = default;
  // The controls' state changed (SupportFileModel::controls()): show it now.
  virtual void refresh() = 0;
  virtual void setFocusTo(Control control) = 0;
  // The hourglass pointer over the window while the file is made and sent.
  virtual void setBusyPointer(bool busy) = 0;
  // The cart list's entry goes to the top of the list's view.
  virtual void scrollCartToTop(int index) = 0;
  // The window that owns the questions and dialogs (none in tests).
  virtual QWidget* dialogOwner() = 0;
  // Lets pending window events run (the Stop button, the close box) during an upload.
  virtual void letEventsRun() = 0;
};

}  // namespace kestrune
