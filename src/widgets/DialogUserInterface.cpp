/*
 * Turns the abstract requests of UserInterface into Qt dialogs and their results back into plain
 * answers. Message boxes, modal questions and file choices all run through execModal, while a
 * modeless question is shown and waited for with waitForWindow. Whether anyone can see the windows
 * is settled once, in installDialogUserInterface, and kept in the object. That function needs the
 * application object to exist already, since both the platform name and the key filter depend on
 * it.
 */
#include "widgets/DialogUserInterface.h"

#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <vector>

#include "platform/EventWait.h"
#include "platform/ProgramIdentity.h"
#include "widgets/DialogKeys.h"
#include "widgets/ModalDialog.h"
#include "widgets/frmGoodInputBox.h"

namespace kestrune {

int DialogUserInterface::messageBox(const QString& text, int style, const QString& caption, QWidget* owner) {
  // Seen by nobody, the box is not shown (execModal) but its text goes to the warnings.
  if (!reachesAPerson()) return withoutWindows().messageBox(text, style, caption, owner);
  QMessageBox box(owner);
  box.setText(text);
  box.setWindowTitle(caption.isEmpty() ? ProgramIdentity::current().title : caption);
  // The style packs separate choices into one number: the bits 0x70 pick the icon, the bits 0x7
  // the set of buttons, and further flags the default button. Without a known icon value the box
  // has none.
  switch (style & 0x70) {
    case mb::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case mb::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case mb::Exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case mb::Information:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  struct Button {
    QMessageBox::StandardButton qt;
    int answer;
  };
  std::vector<Button> buttons;
  int escape = -1;  // the answer of Escape and the close box, -1 when there is none
  switch (style & 0x7) {
    case mb::OkCancel:
      buttons = {{QMessageBox::Ok, mb::Ok}, {QMessageBox::Cancel, mb::Cancel}};
      escape = mb::Cancel;
      break;
    case mb::AbortRetryIgnore:
      buttons = {{QMessageBox::Abort, mb::Abort}, {QMessageBox::Retry, mb::Retry}, {QMessageBox::Ignore, mb::Ignore}};
      break;
    case mb::YesNoCancel:
      buttons = {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}, {QMessageBox::Cancel, mb::Cancel}};
      escape = mb::Cancel;
      break;
    case mb::YesNo:
      buttons = {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}};
      break;
    case mb::RetryCancel:
      buttons = {{QMessageBox::Retry, mb::Retry}, {QMessageBox::Cancel, mb::Cancel}};
      escape = mb::Cancel;
      break;
    default:
      buttons = {{QMessageBox::Ok, mb::Ok}};
      // With OK as the only button, closing the box counts as OK.
      escape = mb::Ok;
      break;
  }
  for (const auto& b : buttons) {
    QAbstractButton* added = box.addButton(b.qt);
    if (b.answer == escape) box.setEscapeButton(added);
  }
  // The flags become a position in the button list. Yes/No with DefaultButton3 gives position 2,
  // past the two buttons, so the first one, Yes, is the default.
  const size_t def = (style & mb::DefaultButton3) ? 2 : (style & mb::DefaultButton2) ? 1 : 0;
  box.setDefaultButton(buttons[def < buttons.size() ? def : 0].qt);
  execModal(box);
  // With no button clicked this is NoButton, which matches no entry below, so the loop falls
  // through to the unanswered case.
  const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
  for (const auto& b : buttons)
    if (b.qt == clicked) return b.answer;
  // Closed by the program (its close cancels the open boxes): nobody answered it.
  return unansweredAnswer(style);
}

int DialogUserInterface::problemMessageBox(const QString& text, int style, const QString& caption, QWidget* owner) {
  // Override cursors form a stack, so the one set here must be restored exactly once to bring
  // back, say, a wait cursor. A program without a QGuiApplication has no cursor to set.
  const bool cursorSet = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (cursorSet) QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  const int answer = messageBox(text, style, caption, owner);
  if (cursorSet) QGuiApplication::restoreOverrideCursor();
  return answer;
}

InputAnswer DialogUserInterface::input(const InputRequest& request) {
  // Events run while the question is open, so the owner or the box may be destroyed meanwhile;
  // both are held by pointers that then become null.
  QPointer<QWidget> owner(request.owner);
  QPointer<frmGoodInputBox> box = new frmGoodInputBox(request.owner);
  box->setup(request);
  if (request.modal) {
    box->setWindowModality(Qt::ApplicationModal);
    execModal(*box);
  } else {
    box->show();
    box->raise();
    box->activateWindow();
    // The wait is tied to the owner when there is one, otherwise to the box itself.
    QObject* guard = owner ? static_cast<QObject*>(owner.data()) : static_cast<QObject*>(box.data());
    waitForWindow([&] { return !box || box->isHidden(); }, -1, guard);
  }
  // The raw request.owner keeps its old address after the owner is destroyed, so below it only
  // tells whether an owner was given; the QPointer tells whether it still lives. An owner that has
  // gone leaves the answer cancelled.
  InputAnswer answer;  // cancelled
  // A box still shown here was left because the program is closing: that counts as cancelled.
  if (box && box->isHidden() && (!request.owner || owner)) answer = box->answer();
  // The box may be gone already; deleting null does nothing.
  delete box.data();
  return answer;
}

QString DialogUserInterface::chooseFile(const FileRequest& r) {
  QFileDialog dialog(r.owner, r.title, r.folder, r.filter);
  dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving may name a file that does not exist yet; opening may not.
  dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!r.selectedFilter.isEmpty()) dialog.selectNameFilter(r.selectedFilter);
  if (!r.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.defaultSuffix);
  if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
  execModal(dialog);
  // A dialog that was cancelled, by the user or by execModal, gives an empty string.
  if (dialog.result() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

void installDialogUserInterface() {
  const QString platform = QGuiApplication::platformName();
  const bool seen = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
  UserInterface::install(std::make_unique<DialogUserInterface>(seen));
  installDialogKeys();
}

}  // namespace kestrune
