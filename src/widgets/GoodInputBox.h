#pragma once
// Putting one question to the user: GoodInputBox asks for a line of text, GoodListBox for one
// element of an array of texts. Both go through the program's UserInterface (the input box
// frmGoodInputBox in the programs, scripted answers in tests), return true when the user
// cancelled (Cancel or the close box) and false after OK, and hand the answer back through an
// out-parameter.
#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

#include "common/GoodInputBoxModel.h"

class QWidget;

namespace kestrune {

// Asks for one line of text. `Result` gets the typed text after OK (not trimmed) and "" when
// cancelled. `Prompt` and `Title` lose their outer blanks; `DefaultText` is shown in full even when
// longer than `MaxLength` (0: no limit). A non-empty `PasswordChar` masks the typing. Modeless
// (`Modal` false), the call keeps the program's events running until the box is answered, and
// reports "cancelled" when `OwnerForm` is destroyed meanwhile.
bool GoodInputBox(const QString& Prompt, const QString& Title, const QString& DefaultText, int MaxLength,
                  QString& Result, QWidget* OwnerForm = nullptr, const QString& PasswordChar = {}, bool Modal = true,
                  const QColor& BackColor = {}, const QIcon& Icon = {});

// An array of texts in the caller's own numbering: element i of `items` has the index
// `lowerBound` + i.
struct ChoiceArray {
  QStringList items;
  int lowerBound = 0;
};

// Lets the user choose one element. `ChosenIndex` gets the element's index in the array's own
// numbering after OK; 0 when cancelled; after OK with nothing chosen, 0 for a 1-based and -1 for a
// 0-based array. `DefaultIndex` (in the array's numbering) is selected at the start; outside the
// array nothing is. An empty `Title` shows the program's title.
bool GoodListBox(const QString& Prompt, const ChoiceArray& Choices, short& ChosenIndex, const QString& Title = {},
                 QWidget* OwnerForm = nullptr, bool Modal = true, short DefaultIndex = 0, const QColor& BackColor = {},
                 const QIcon& Icon = {});

}  // namespace kestrune
