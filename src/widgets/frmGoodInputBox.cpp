/*
 * Asks the user one question through one of seven input controls, all built in the constructor and
 * laid out in one column. setup() copies the request into model_, shows and fills the control for
 * its mode, and then applies the preselection. OK passes the control's text or chosen rows to the
 * model, Cancel marks the model as cancelled, and both only hide the box, so answer() can be read
 * afterwards. Rows in the shown control match the positions in model_.entries(), and each entry's
 * source leads back to the caller's own numbering.
 */
#include "widgets/frmGoodInputBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include "widgets/DialogMetrics.h"
#include "widgets/LengthLimitValidator.h"

namespace kestrune {

frmGoodInputBox::frmGoodInputBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmGoodInputBox"));
  setSizeGripEnabled(false);

  const int inner = twipsToPixelsX(this, 4695);
  const int margin = twipsToPixelsX(this, 180);

  lblCaption = new QLabel(this);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  lblCaption->setWordWrap(true);
  lblCaption->setFixedWidth(inner);
  lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  comboCombo = new QComboBox(this);
  comboCombo->setObjectName(QStringLiteral("comboCombo"));
  comboCombo->setEditable(true);
  // Without NoInsert, Enter would add the typed text as a new row that has no counterpart in
  // model_.entries().
  comboCombo->setInsertPolicy(QComboBox::NoInsert);
  comboList = new QComboBox(this);
  comboList->setObjectName(QStringLiteral("comboList"));
  comboSortedList = new QComboBox(this);
  comboSortedList->setObjectName(QStringLiteral("comboSortedList"));
  listMulti = new QListWidget(this);
  listMulti->setObjectName(QStringLiteral("listMulti"));
  listMulti->setSelectionMode(QAbstractItemView::MultiSelection);
  listMulti->setFixedHeight(twipsToPixelsY(this, 2760));
  listMultiSorted = new QListWidget(this);
  listMultiSorted->setObjectName(QStringLiteral("listMultiSorted"));
  listMultiSorted->setSelectionMode(QAbstractItemView::MultiSelection);
  listMultiSorted->setFixedHeight(twipsToPixelsY(this, 2760));
  listMultiNonSel = new QListWidget(this);
  listMultiNonSel->setObjectName(QStringLiteral("listMultiNonSel"));
  listMultiNonSel->setSelectionMode(QAbstractItemView::SingleSelection);
  listMultiNonSel->setFixedHeight(twipsToPixelsY(this, 2595));

  cmdCancel = new QPushButton(tr("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdOk = new QPushButton(tr("OK"), this);
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  // Neither button is a default or cancel button: Enter and Escape in the input do nothing.
  for (QPushButton* b : {cmdCancel, cmdOk}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(twipsToPixelsX(this, 1215));
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(margin, twipsToPixelsY(this, 120), margin, twipsToPixelsY(this, 120));
  layout->setSpacing(twipsToPixelsY(this, 120));
  // The dialog follows the layout's size hint, so it adapts when another control is shown or the
  // prompt grows, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(lblCaption);
  for (QWidget* w : std::initializer_list<QWidget*>{Text1, comboCombo, comboList, comboSortedList, listMulti,
                                                    listMultiSorted, listMultiNonSel}) {
    w->setFixedWidth(inner);
    layout->addWidget(w);
    if (w != Text1) w->hide();
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdCancel);
  buttons->addStretch(1);
  buttons->addWidget(cmdOk);
  layout->addLayout(buttons);

  // Tab order: the input, then Cancel, then OK.
  for (QWidget* w : std::initializer_list<QWidget*>{Text1, comboCombo, comboList, comboSortedList, listMulti,
                                                    listMultiSorted, listMultiNonSel})
    setTabOrder(w, cmdCancel);
  setTabOrder(cmdCancel, cmdOk);

  connect(cmdOk, &QPushButton::clicked, this, &frmGoodInputBox::cmdOk_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmGoodInputBox::cmdCancel_Click);
  connect(listMultiNonSel, &QListWidget::itemDoubleClicked, this, [this] { cmdOk_Click(); });
  // The limit is read through the lambda when the validator asks for it, so the value that setup()
  // stores later applies without a new validator.
  limit_ = new LengthLimitValidator(Text1, [this] { return model_.maxLength; });
  Text1->setValidator(limit_);
  Text1->installEventFilter(this);
  comboCombo->installEventFilter(this);
  if (comboCombo->lineEdit()) comboCombo->lineEdit()->installEventFilter(this);
  setPrompt(QString());
}

// The height is at least one line of the dialog's font, so an empty prompt still keeps its place.
void frmGoodInputBox::setPrompt(const QString& prompt) {
  lblCaption->setText(prompt);
  // The prompt grows downwards to fit its text; everything below moves with it.
  lblCaption->setFixedHeight(std::max(lblCaption->heightForWidth(lblCaption->width()), fontMetrics().height()));
}

// The order matters: the mode and choices must be in the model before showModeControl() fills the
// control, and the preselection must come after it, because filling resets the current row.
void frmGoodInputBox::setup(const InputRequest& r) {
  setWindowTitle(r.title);
  setPrompt(r.prompt);
  const QColor backColor = r.backColor.value<QColor>();
  const QIcon icon = r.icon.value<QIcon>();
  if (backColor.isValid()) {
    QPalette p = palette();
    p.setColor(QPalette::Window, backColor);
    setPalette(p);
    setAutoFillBackground(true);
  }
  // The icon: the one asked for, else the owner's, else the program's own.
  if (!icon.isNull()) {
    setWindowIcon(icon);
  } else if (r.owner) {
    setWindowIcon(r.owner->windowIcon());
  }
  model_.setMode(r.mode);
  model_.setChoices(r.choices, r.choiceData);
  model_.maxLength = r.maxLength > 0 ? r.maxLength : 0;
  if (model_.mode() == inputmode::Text) {
    limit_->hold(r.suggested);
    Text1->setText(r.suggested);  // put in full, even when longer than the limit
    // Only the presence of a password character counts; the mask itself is drawn with the style's
    // own character.
    if (!r.passwordChar.isNull()) Text1->setEchoMode(QLineEdit::Password);
  }
  showModeControl();
  // The caller's selected number refers to its own list, while the control needs a row of
  // model_.entries(), which may be ordered differently. A negative row means that nothing is
  // preselected.
  const int row = model_.rowOfSource(r.selected);
  if (QListWidget* list = modeList()) {
    if (row >= 0) {
      list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    } else {
      // Both the selection and the current row are removed, as a list widget keeps them
      // separately.
      list->clearSelection();
      list->setCurrentRow(-1, QItemSelectionModel::Clear);
    }
  } else if (QComboBox* combo = modeCombo()) {
    // Row -1 leaves the combo without a choice. Only the editable one can then show the suggested
    // text, since that need not be an entry.
    combo->setCurrentIndex(row);
    if (model_.mode() == inputmode::Combo && row < 0) combo->setEditText(r.suggested);
  }
}

// The one place that maps a mode to its control; a mode without a case of its own falls back to
// the text line.
QWidget* frmGoodInputBox::modeControl() const {
  switch (model_.mode()) {
    case inputmode::Combo:
      return comboCombo;
    case inputmode::List:
      return comboList;
    case inputmode::SortedList:
      return comboSortedList;
    case inputmode::MultiList:
      return listMulti;
    case inputmode::SortedMultiList:
      return listMultiSorted;
    case inputmode::SingleChoiceList:
      return listMultiNonSel;
    default:
      return Text1;
  }
}

// The cast gives null when the mode's control is of another kind. Callers test modeCombo() and
// modeList() in turn, and if both are null the input is Text1.
QComboBox* frmGoodInputBox::modeCombo() const { return qobject_cast<QComboBox*>(modeControl()); }
QListWidget* frmGoodInputBox::modeList() const { return qobject_cast<QListWidget*>(modeControl()); }

void frmGoodInputBox::showModeControl() {
  QWidget* shown = modeControl();
  for (QWidget* w : std::initializer_list<QWidget*>{Text1, comboCombo, comboList, comboSortedList, listMulti,
                                                    listMultiSorted, listMultiNonSel})
    w->setVisible(w == shown);
  if (QComboBox* combo = modeCombo()) {
    combo->clear();
    for (const auto& e : model_.entries()) combo->addItem(e.text, e.data);
    // Adding the first item to an empty combo makes it current, so the choice is taken back here;
    // otherwise entry 0 would look preselected.
    combo->setCurrentIndex(-1);
  } else if (QListWidget* list = modeList()) {
    list->clear();
    for (const auto& e : model_.entries()) {
      auto* item = new QListWidgetItem(e.text, list);
      item->setData(Qt::UserRole, e.data);
    }
  }
}

// Walking the list from the top gives the rows in ascending order, whatever order the user clicked
// them in.
std::vector<int> frmGoodInputBox::selectedRows(const QListWidget* list) const {
  std::vector<int> rows;
  for (int r = 0; r < list->count(); ++r)
    if (list->item(r)->isSelected()) rows.push_back(r);
  return rows;
}

// For the editable combo, currentText() is what stands in its edit field, so typed text that is no
// entry is accepted too.
void frmGoodInputBox::cmdOk_Click() {
  QString answer;
  if (QComboBox* combo = modeCombo()) {
    answer = combo->currentText();
  } else if (QListWidget* list = modeList()) {
    answer = model_.answerForRows(selectedRows(list));
  } else {
    answer = Text1->text();  // not trimmed
  }
  model_.accept(answer);
  hide();
}

void frmGoodInputBox::cmdCancel_Click() {
  model_.cancel();
  hide();
}

InputAnswer frmGoodInputBox::answer() const {
  InputAnswer a;
  // A cancelled question returns the untouched default answer, with no text or index filled in.
  if (model_.cancelled()) return a;
  a.cancelled = false;
  a.text = model_.tag();
  const auto& entries = model_.entries();
  if (QComboBox* combo = modeCombo()) {
    // The current row can stay on the last choice while the user types over its text. With "Red"
    // chosen and "Re" left in the field, the texts differ, so only the text is returned and the
    // index stays unset.
    const int row = combo->currentIndex();
    // An edited combo text that matches no entry chooses none.
    if (row >= 0 && row < static_cast<int>(entries.size()) && entries[row].text == a.text)
      a.index = entries[row].source;
  } else if (QListWidget* list = modeList()) {
    // Rows are translated to the caller's numbering: if entries[0].source is 2, choosing row 0
    // reports 2.
    for (int r : selectedRows(list)) a.indexes.push_back(entries[r].source);
    if (model_.mode() == inputmode::SingleChoiceList && !a.indexes.empty()) a.index = a.indexes.front();
  }
  return a;
}

void frmGoodInputBox::focusInput() {
  QWidget* w = modeControl();
  // This runs from a timer, so the box may have been hidden in the meantime.
  if (!w->isVisible()) return;
  w->setFocus(Qt::ActiveWindowFocusReason);
  if (w == Text1) Text1->selectAll();
}

bool frmGoodInputBox::event(QEvent* e) {
  // The zero timer lets Qt finish the activation, including its own restoring of the focus, before
  // focusInput() runs.
  if (e->type() == QEvent::WindowActivate) {
    // Coming back to the box puts the focus back into its input.
    QTimer::singleShot(0, this, &frmGoodInputBox::focusInput);
  }
  // Override cursors form a stack, so one restore might only uncover another; the loop empties it.
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
    // A busy pointer set by the asking code would hide that the box waits for the user.
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
  return QDialog::event(e);
}

// Selecting is delayed until the current event is done, because the mouse press that gave the
// focus would otherwise set the cursor and clear the selection. The event itself is passed on.
bool frmGoodInputBox::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    if (watched == Text1) {
      QTimer::singleShot(0, Text1, &QLineEdit::selectAll);
    } else if ((watched == comboCombo || watched == comboCombo->lineEdit()) && comboCombo->lineEdit()) {
      QTimer::singleShot(0, comboCombo->lineEdit(), &QLineEdit::selectAll);
    }
  }
  return QDialog::eventFilter(watched, e);
}

void frmGoodInputBox::closeEvent(QCloseEvent* e) {
  // The close box only hides the box; the answer stays "cancelled".
  e->ignore();
  hide();
}

// QDialog would reject on Escape. Enter also arrives here from a focused button, since with
// auto-default off it does not click; Space still does.
void frmGoodInputBox::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      e->accept();  // neither accepts nor cancels the box
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

}  // namespace kestrune
