/*
 * Lets the user build a list of strings by adding typed entries and removing selected ones. model_
 * holds the entries, the selected row and the typed text; the handlers change the model first and
 * then call refresh(), which brings the widgets in line with it. Typing takes a shorter path that
 * updates only the entry text and the buttons. editList() runs the whole exchange, passing the
 * list in and out as one separated string.
 */
#include "widgets/frmListStrings.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "widgets/DialogMetrics.h"
#include "widgets/ModalDialog.h"

namespace kestrune {

frmListStrings::frmListStrings(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmListStrings"));
  setWindowTitle(tr("Enter Text"));

  lblAddWordsDesc = new QLabel(tr("Enter the &words or phrases to add to the list"), this);
  txtString = new QLineEdit(this);
  txtString->setObjectName(QStringLiteral("txtString"));
  lblAddWordsDesc->setBuddy(txtString);
  cmdAdd = new QPushButton(tr("&Add"), this);
  cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
  lblStringListDesc = new QLabel(tr("&Search List:"), this);
  listStrings = new QListWidget(this);
  listStrings->setObjectName(QStringLiteral("listStrings"));
  listStrings->setSelectionMode(QAbstractItemView::SingleSelection);
  lblStringListDesc->setBuddy(listStrings);
  cmdRemove = new QPushButton(tr("&Remove"), this);
  cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
  cmdOK = new QPushButton(tr("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(tr("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  const int buttonWidth = twipsToPixelsX(this, 1215);
  for (QPushButton* b : {cmdAdd, cmdRemove, cmdOK, cmdCancel}) b->setMinimumWidth(buttonWidth);
  txtString->setMinimumWidth(twipsToPixelsX(this, 3855));
  listStrings->setMinimumHeight(twipsToPixelsY(this, 1425));

  auto* grid = new QGridLayout(this);
  const int margin = twipsToPixelsX(this, 180);
  grid->setContentsMargins(margin, margin, margin, margin);
  grid->addWidget(lblAddWordsDesc, 0, 0, 1, 2);
  grid->addWidget(txtString, 1, 0);
  grid->addWidget(cmdAdd, 1, 1);
  grid->addWidget(lblStringListDesc, 2, 0, 1, 2);
  grid->addWidget(listStrings, 3, 0, 2, 1);
  grid->addWidget(cmdRemove, 3, 1, Qt::AlignTop);
  // The list covers rows 3 and 4, and the spare height goes to row 4, so Remove stays level with
  // the list's top.
  grid->setRowStretch(4, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  grid->addLayout(buttons, 5, 0);
  grid->addWidget(cmdCancel, 5, 1);
  grid->setRowMinimumHeight(2, lblStringListDesc->sizeHint().height() + twipsToPixelsY(this, 60));
  resize(twipsToPixelsX(this, 5505), twipsToPixelsY(this, 3330));

  setTabOrder(txtString, cmdAdd);
  setTabOrder(cmdAdd, listStrings);
  setTabOrder(listStrings, cmdRemove);
  setTabOrder(cmdRemove, cmdOK);
  setTabOrder(cmdOK, cmdCancel);

  connect(cmdAdd, &QPushButton::clicked, this, &frmListStrings::cmdAdd_Click);
  connect(cmdRemove, &QPushButton::clicked, this, &frmListStrings::cmdRemove_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmListStrings::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmListStrings::cmdCancel_Click);
  connect(txtString, &QLineEdit::textChanged, this, [this](const QString& t) {
    model_.entryText = t;
    refreshButtons();
  });
  connect(listStrings, &QListWidget::currentRowChanged, this, [this](int row) {
    // Refilling the list emits currentRowChanged too. Without this guard, clearing it would pass
    // row -1 to the model and lose the selection that refresh() is about to restore.
    if (refreshing_) return;
    model_.select(row);
    refresh();
  });
  txtString->installEventFilter(this);
  refresh();
}

void frmListStrings::LoadList(const QString& sList, const QString& sSeparator) {
  model_.LoadList(sList, sSeparator);
  model_.entryText.clear();
  refresh();
}

void frmListStrings::refreshButtons() {
  cmdAdd->setEnabled(model_.addEnabled());
  // Enter adds a typed entry, and otherwise accepts the dialog.
  cmdAdd->setDefault(model_.addEnabled());
  cmdOK->setDefault(!model_.addEnabled());
  cmdRemove->setEnabled(model_.removeEnabled());
}

void frmListStrings::refresh() {
  refreshing_ = true;
  // The list is rebuilt only when its contents differ, so a mere change of selection does not
  // reset its scroll position. The count is compared first, which keeps the index into entries()
  // within range in the loop.
  if (listStrings->count() != model_.entries().size() || [&] {
        for (int i = 0; i < listStrings->count(); ++i)
          if (listStrings->item(i)->text() != model_.entries()[i]) return true;
        return false;
      }()) {
    listStrings->clear();
    listStrings->addItems(model_.entries());
  }
  listStrings->setCurrentRow(model_.selected());
  if (model_.selected() < 0) listStrings->clearSelection();
  // Setting equal text again would move the cursor to the end and drop the field's undo history.
  if (txtString->text() != model_.entryText) txtString->setText(model_.entryText);
  refreshing_ = false;
  refreshButtons();
}

void frmListStrings::cmdAdd_Click() {
  if (!model_.add()) return;
  // The refresh must come before the scrolling, since the new entry has no list item until then.
  refresh();
  // The new last entry becomes the top visible one as far as the list allows.
  listStrings->scrollToItem(listStrings->item(listStrings->count() - 1), QAbstractItemView::PositionAtTop);
}

void frmListStrings::cmdRemove_Click() {
  model_.remove();
  refresh();
}

void frmListStrings::cmdOK_Click() {
  // The result is recorded before hide(), because hiding runs hideEvent() and with it
  // model_.unload().
  model_.ok();
  hide();
}

void frmListStrings::cmdCancel_Click() {
  model_.cancel();
  hide();
}

// Escape and the close box arrive here through QDialog and so count as Cancel.
void frmListStrings::reject() { cmdCancel_Click(); }

void frmListStrings::hideEvent(QHideEvent* e) {
  model_.unload();
  QDialog::hideEvent(e);
}

bool frmListStrings::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtString) {
    // Returning true swallows the key press, so a double quote cannot be typed into the entry.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->text() == QStringLiteral("\"")) return true;
    // Delayed so that the mouse press that gave the focus does not undo the selection.
    if (e->type() == QEvent::FocusIn) QTimer::singleShot(0, txtString, &QLineEdit::selectAll);
  }
  return QDialog::eventFilter(watched, e);
}

// The entries {"red", "blue"} travel as "red|blue". An entry must not contain "|" itself, as the
// result is split there again. After a cancel, the caller's list is left as it was.
bool frmListStrings::editList(QWidget* owner, QStringList& entries) {
  frmListStrings dialog(owner);
  dialog.LoadList(entries.join(QLatin1Char('|')), QStringLiteral("|"));
  dialog.setWindowModality(Qt::ApplicationModal);
  execModal(dialog);
  if (dialog.Cancelled()) return false;
  entries.clear();
  // Splitting an empty string gives one empty entry rather than none, so an empty result is left
  // as the cleared list.
  if (!dialog.ReturnStringList().isEmpty()) entries = dialog.ReturnStringList().split(QLatin1Char('|'));
  return true;
}

}  // namespace kestrune
