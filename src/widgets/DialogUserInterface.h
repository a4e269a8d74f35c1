#pragma once
// The programs' own UserInterface: message boxes through QMessageBox, questions through the input
// box frmGoodInputBox, file choices through QFileDialog. Each program installs it at start-up.
#include "platform/UserInterface.h"

namespace kestrune {

class DialogUserInterface : public UserInterface {
 public:
  // `reachesAPerson` false: the program's windows are seen by nobody (a platform that shows
  // none); no box then waits for an answer (execModal cancels it unseen) and a message box's text
  // goes to the warnings, as with nothing installed.
  explicit DialogUserInterface(bool reachesAPerson = true) : reachesAPerson_(reachesAPerson) {}
  int messageBox(const QString& text, int style, const QString& caption, QWidget* owner) override;
  // Modal questions run the box modally; modeless ones keep the program's events running until
  // the box is answered, and end as cancelled when the owner (or the box) is destroyed meanwhile
  // or the program leaves its event loop.
  InputAnswer input(const InputRequest& request) override;
  QString chooseFile(const FileRequest& request) override;
  // The message box with the default arrow pointer while it is up, and what it showed afterwards.
  int problemMessageBox(const QString& text, int style, const QString& caption, QWidget* owner) override;
  bool reachesAPerson() const override { return reachesAPerson_; }

 private:
  bool reachesAPerson_;
};

// Makes DialogUserInterface the program's UserInterface and gives every window the Windows dialog
// keys (widgets/DialogKeys.h). On a platform that shows no windows to anyone (offscreen, minimal:
// a headless start) it reaches nobody, so no box waits for an answer that cannot come.
void installDialogUserInterface();

}  // namespace kestrune
