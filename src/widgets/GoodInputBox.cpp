/*
 * Both functions fill an InputRequest, pass it to the current UserInterface, bring the owner back
 * to the front and then write the out-parameter. The call to input returns only when the question
 * is over, so they read as plain blocking calls even when modeless. GoodListBox also converts
 * between the caller's array numbering and list rows, on the way in and on the way out.
 */
#include "widgets/GoodInputBox.h"

#include <QPointer>
#include <QWidget>

#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"

namespace kestrune {

namespace {

// The owner is shown and activated again once the question is answered (when it still exists).
void activateOwner(const QPointer<QWidget>& owner) {
  if (!owner) return;
  owner->show();
  owner->raise();
  owner->activateWindow();
}

}  // namespace

bool GoodInputBox(const QString& Prompt, const QString& Title, const QString& DefaultText, int MaxLength,
                  QString& Result, QWidget* OwnerForm, const QString& PasswordChar, bool Modal, const QColor& BackColor,
                  const QIcon& Icon) {
  // The owner may be destroyed while the question is open; activateOwner then does nothing.
  QPointer<QWidget> owner(OwnerForm);
  InputRequest r;
  r.prompt = Prompt.trimmed();
  r.title = Title.trimmed();
  r.suggested = DefaultText;
  // A negative limit becomes 0, no limit.
  r.maxLength = MaxLength > 0 ? MaxLength : 0;
  // Only the first character is used as the mask.
  if (!PasswordChar.isEmpty()) r.passwordChar = PasswordChar.at(0);
  r.modal = Modal;
  r.mode = inputmode::Text;
  r.owner = OwnerForm;
  r.backColor = BackColor;
  r.icon = Icon;
  const InputAnswer a = UserInterface::current().input(r);
  activateOwner(owner);
  if (a.cancelled) {
    Result.clear();
    return true;
  }
  Result = a.text;
  return false;
}

bool GoodListBox(const QString& Prompt, const ChoiceArray& Choices, short& ChosenIndex, const QString& Title,
                 QWidget* OwnerForm, bool Modal, short DefaultIndex, const QColor& BackColor, const QIcon& Icon) {
  QPointer<QWidget> owner(OwnerForm);
  InputRequest r;
  r.prompt = Prompt.trimmed();
  r.title = (Title.isEmpty() ? ProgramIdentity::current().title : Title).trimmed();
  r.modal = Modal;
  r.mode = inputmode::SingleChoiceList;
  r.choices = Choices.items;
  // The list counts rows from 0, so the caller's default index is converted first.
  r.selected =
      GoodInputBoxModel::preselectedRow(Choices.lowerBound, DefaultIndex, static_cast<int>(Choices.items.size()));
  r.owner = OwnerForm;
  r.backColor = BackColor;
  r.icon = Icon;
  const InputAnswer a = UserInterface::current().input(r);
  activateOwner(owner);
  if (a.cancelled) {
    ChosenIndex = 0;
    return true;
  }
  // The 1-based position in the list, 0 when nothing was chosen.
  const int n = a.index >= 0 && a.index < Choices.items.size() ? a.index + 1 : 0;
  // Picking the third item gives a.index 2 and n 3, which becomes 3 for a 1-based array and 2 for
  // a 0-based one.
  ChosenIndex = static_cast<short>(GoodInputBoxModel::chosenIndex(Choices.lowerBound, n));
  return false;
}

}  // namespace kestrune
