/*
 * Small operations on controls that take a plain QWidget pointer and find the concrete class with
 * qobject_cast, so callers need not know which kind of box they hold. SelectAllOnFocus and both
 * FilterTypedKeys forms return nothing to keep: they attach a BoxFilter, which does its work later
 * from the box's own events. The focus path ends in SelectAllText, and the mode form of
 * FilterTypedKeys only wraps GeneralTools::FilterKeyAscii as a rule for the general form. A null
 * widget is accepted throughout.
 */
#include "widgets/ControlTools.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>

#include "common/GeneralTools.h"

namespace kestrune::ControlTools {

namespace {

// Watches one box for the focus and for typed keys; it is the box's child, so it goes with it.
class BoxFilter : public QObject {
 public:
  BoxFilter(QWidget* box, bool selectAll, std::function<bool(int)> keep)
      : QObject(box), selectAll_(selectAll), keep_(std::move(keep)) {
    // Filters add up: a box given two key rules has two filters, and a key must pass both to reach
    // it.
    box->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (selectAll_ && event->type() == QEvent::FocusIn) {
      // After the box has placed the cursor for the click that brought the focus.
      QPointer<QWidget> box = qobject_cast<QWidget*>(watched);
      // The zero timer fires once the event loop is reached again; selecting at once would be
      // undone by the mouse press that follows the focus. The box is held weakly because it may be
      // destroyed in between.
      QTimer::singleShot(0, this, [box] {
        if (box) SelectAllText(box);
      });
    } else if (keep_ && event->type() == QEvent::KeyPress) {
      // Delete types DEL on some systems; like the arrows it edits and types nothing.
      const QString text = static_cast<QKeyEvent*>(event)->text();
      // Returning true swallows the key before the box sees it. Backspace carries the text code 8,
      // so the rule is asked about it as well and must let it through for editing to work.
      if (!text.isEmpty() && text.at(0).unicode() != 127 && !keep_(text.at(0).unicode())) return true;
    }
    return false;
  }

 private:
  bool selectAll_;
  std::function<bool(int)> keep_;  // none: every key
};

}  // namespace

void SelectAllOnFocus(QWidget* textBox) {
  if (textBox) new BoxFilter(textBox, true, {});
}

void FilterTypedKeys(QWidget* textBox, int mode) {
  // FilterKeyAscii answers 0 for a refused key, which becomes false here.
  FilterTypedKeys(textBox, [mode](int keyAscii) { return GeneralTools::FilterKeyAscii(keyAscii, mode) != 0; });
}

void FilterTypedKeys(QWidget* textBox, std::function<bool(int keyAscii)> keep) {
  if (textBox && keep) new BoxFilter(textBox, false, std::move(keep));
}

void SelectAllText(QWidget* textBox) {
  if (!textBox) return;
  if (auto* e = qobject_cast<QLineEdit*>(textBox)) {
    e->selectAll();
  } else if (auto* t = qobject_cast<QTextEdit*>(textBox)) {
    t->selectAll();
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(textBox)) {
    p->selectAll();
  } else if (auto* s = qobject_cast<QAbstractSpinBox*>(textBox)) {
    s->selectAll();
  } else if (auto* c = qobject_cast<QComboBox*>(textBox)) {
    // A combo box that is not editable has no line edit, hence the test.
    if (c->lineEdit()) c->lineEdit()->selectAll();
  }
}

void SetControlEnabled(QWidget* control, bool enabled) {
  if (!control) return;
  control->setEnabled(enabled);
  // Other controls, such as buttons, are only enabled or disabled and keep their palette.
  const bool textBox = qobject_cast<QLineEdit*>(control) || qobject_cast<QTextEdit*>(control) ||
                       qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                       qobject_cast<QComboBox*>(control);
  if (!textBox) return;
  QPalette pal = control->palette();
  const QPalette standard = control->style() ? control->style()->standardPalette() : QPalette();
  // The colours come from the style's standard palette, not the control's own: an earlier call has
  // overwritten that one's Base, so enabling again would read back the disabled colour.
  const QColor colour =
      enabled ? standard.color(QPalette::Active, QPalette::Base) : standard.color(QPalette::Active, QPalette::Button);
  // A disabled widget paints from the Disabled group and one in a background window from Inactive,
  // so all three need the colour.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    pal.setColor(group, QPalette::Base, colour);
  control->setPalette(pal);
}

int FindItemData(QWidget* list, const QVariant& data) {
  // findData looks in Qt::UserRole by default, the same role the loop below reads.
  if (auto* c = qobject_cast<QComboBox*>(list)) return c->findData(data);
  if (auto* l = qobject_cast<QListWidget*>(list)) {
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->data(Qt::UserRole) == data) return i;
  }
  return -1;
}

int SelectGridRowAt(QAbstractItemView* grid, int y, bool selectRow) {
  if (!grid || !grid->model()) return -1;
  const QModelIndex at = grid->indexAt(QPoint(1, y));
  if (!at.isValid()) return -1;
  // In a grid scrolled sideways the cell at x = 1 may lie in a later column, so the row's first
  // cell is taken instead.
  const QModelIndex first = grid->model()->index(at.row(), 0, at.parent());
  // With Current alone the current cell moves and the existing selection stays as it was.
  QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Current;
  if (selectRow) flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows | QItemSelectionModel::Current;
  if (grid->selectionModel())
    grid->selectionModel()->setCurrentIndex(first, flags);
  else
    grid->setCurrentIndex(first);
  return at.row();
}

}  // namespace kestrune::ControlTools

namespace kestrune {

void SetComboEnabled(QComboBox* combo, bool enabled) {
  if (!combo) return;
  ControlTools::SetControlEnabled(combo, enabled);
}

}  // namespace kestrune
