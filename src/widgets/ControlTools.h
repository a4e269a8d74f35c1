#pragma once
// The user-interface utility object: small operations on controls that many dialogs share.
#include <functional>

class QWidget;
class QAbstractItemView;
class QVariant;
class QComboBox;

namespace kestrune::ControlTools {

// Selects the whole text of a text box (QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox,
// editable QComboBox); other widgets are left alone.
void SelectAllText(QWidget* textBox);

// Enables or disables a control and gives a text box the matching background: the window
// background colour when enabled, the button-face colour when disabled.
void SetControlEnabled(QWidget* control, bool enabled);

// The index of the first entry whose item data (Qt::UserRole) equals `data` in a QComboBox or
// QListWidget, or -1 when no entry has it (a caller that selects -1 leaves the list without a
// selection).
int FindItemData(QWidget* list, const QVariant& data);

// Makes the text box select its whole text each time it gets the focus (by mouse or keyboard).
void SelectAllOnFocus(QWidget* textBox);

// Passes every character typed into the box through GeneralTools::FilterKeyAscii with `mode`
// and drops those it refuses (mode 1: digits and editing keys only). Keys that type no character
// (arrows, Delete) are left alone.
void FilterTypedKeys(QWidget* textBox, int mode);
// The same with the box's own rule: `keep` gets each typed character's code and says whether it
// stays.
void FilterTypedKeys(QWidget* textBox, std::function<bool(int keyAscii)> keep);

// Makes the row under vertical position `y` (viewport pixels) the current row of a grid;
// with `selectRow` the row is also selected. Returns the row, or -1 when there is none there.
int SelectGridRowAt(QAbstractItemView* grid, int y, bool selectRow = true);

}  // namespace kestrune::ControlTools

namespace kestrune {

// Enables or disables a combo box and gives it the window background (enabled) or the
// button-face colour (disabled). Nothing without a combo box.
void SetComboEnabled(QComboBox* combo, bool enabled);

}  // namespace kestrune
