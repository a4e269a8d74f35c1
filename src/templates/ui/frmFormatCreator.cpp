/*
 * Builds and runs the dialog for editing a format string, leaving the rules about tags and
 * brackets to FormatCreatorModel. Input in the format box reaches the dialog through callbacks;
 * the dialog passes text and selection to the model and applies the selection it gets back. Each
 * text change renders the preview anew. The model's stored text is separate from the box and takes
 * over its content when OK is accepted, so cancelling needs no undo. The constructor connects the
 * signals before Form_Load, which relies on them.
 */
#include "templates/ui/frmFormatCreator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>

#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "widgets/DialogMetrics.h"
#include "widgets/Localisation.h"
#include "widgets/ModalDialog.h"

namespace kestrune {

namespace {

// The dialog was laid out in twips (1/1440 inch).
QRect twipsRect(const QWidget* w, int x, int y, int width, int height) {
  return QRect(twipsToPixelsX(w, x), twipsToPixelsY(w, y), twipsToPixelsX(w, width), twipsToPixelsY(w, height));
}

QIcon plusIcon() {
  QPixmap pixmap(11, 11);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  // Two bars 3 pixels wide start at pixel 4, which leaves 4 pixels on either side of 11 and
  // centres the cross.
  p.fillRect(4, 0, 3, 11, Qt::black);
  p.fillRect(0, 4, 11, 3, Qt::black);
  return QIcon(pixmap);
}

// Item data role holding a group's catalogue key. Field nodes carry no key; cmdAddField_Click
// reads it from their parent.
constexpr int kGroupKeyRole = Qt::UserRole;

}  // namespace

void FormatStringBox::keyPressEvent(QKeyEvent* e) {
  // The callback runs before the box acts, so a selection it makes is what the key then deletes or
  // moves from.
  if (keyPressed) keyPressed(e);
  QPlainTextEdit::keyPressEvent(e);
}

void FormatStringBox::keyReleaseEvent(QKeyEvent* e) {
  // Here the box goes first, so the callback sees the caret where the key or, in the mouse handler
  // below, the click has left it.
  QPlainTextEdit::keyReleaseEvent(e);
  if (keyReleased) keyReleased(e);
}

void FormatStringBox::mouseReleaseEvent(QMouseEvent* e) {
  QPlainTextEdit::mouseReleaseEvent(e);
  if (clicked && e->button() == Qt::LeftButton) clicked();
}

void FormatStringBox::focusInEvent(QFocusEvent* e) {
  QPlainTextEdit::focusInEvent(e);
  if (focusGained) focusGained();
}

void FormatStringBox::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  if (focusLost) focusLost();
}

frmFormatCreator::frmFormatCreator(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmFormatCreator"));
  setWindowTitle(QStringLiteral("Format Creator"));
  // Tahoma where it is installed, else a face of about its width.
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setPointSizeF(8.25);
  setFont(font);

  tbsFormatString = new QTabWidget(this);
  tbsFormatString->setObjectName(QStringLiteral("tbsFormatString"));
  auto* formatPage = new QWidget;
  tbsFormatString->addTab(formatPage, QStringLiteral("Format String:"));

  tvwFields = new QTreeWidget(formatPage);
  tvwFields->setObjectName(QStringLiteral("tvwFields"));
  tvwFields->setHeaderHidden(true);
  tvwFields->setColumnCount(1);
  tvwFields->setSelectionMode(QAbstractItemView::SingleSelection);

  comboItemType = new QComboBox(formatPage);
  comboItemType->setObjectName(QStringLiteral("comboItemType"));
  comboItemType->addItems(itemChoiceCaptions());
  // Cleared so that Form_Load's change to index 0 is a real change: the signal then fires and
  // gives the model its first item choice.
  comboItemType->setCurrentIndex(-1);

  cmdAddField = new QPushButton(formatPage);
  cmdAddField->setObjectName(QStringLiteral("cmdAddField"));
  cmdAddField->setIcon(plusIcon());
  cmdAddField->setToolTip(QStringLiteral("Add the field to the format string"));

  txtFormatString = new FormatStringBox(formatPage);
  txtFormatString->setObjectName(QStringLiteral("txtFormatString"));
  txtFormatString->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves to the next control instead of putting a tab character into the format.
  txtFormatString->setTabChangesFocus(true);

  chkSmartEdit = new QCheckBox(QStringLiteral("Use \"Smart-Edit\""), formatPage);
  chkSmartEdit->setObjectName(QStringLiteral("chkSmartEdit"));
  chkSmartEdit->setChecked(true);

  tbsPreview = new QTabWidget(this);
  tbsPreview->setObjectName(QStringLiteral("tbsPreview"));
  auto* previewPage = new QWidget;
  auto* notesPage = new QWidget;
  tbsPreview->addTab(previewPage, QStringLiteral("Preview"));
  tbsPreview->addTab(notesPage, QStringLiteral("Notes"));

  txtPreview = new QPlainTextEdit(previewPage);
  txtPreview->setObjectName(QStringLiteral("txtPreview"));
  txtPreview->setReadOnly(true);
  txtPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The read-only preview takes the button colour as its background to set it apart from the
  // editable box.
  QPalette previewPalette = txtPreview->palette();
  previewPalette.setColor(QPalette::Base, previewPalette.color(QPalette::Button));
  txtPreview->setPalette(previewPalette);

  lblDescription = new QLabel(notesPage);
  lblDescription->setObjectName(QStringLiteral("lblDescription"));
  lblDescription->setTextFormat(Qt::PlainText);
  lblDescription->setWordWrap(true);
  lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  placeControls();
  setTabOrder(tvwFields, comboItemType);
  setTabOrder(comboItemType, cmdAddField);
  setTabOrder(cmdAddField, txtFormatString);
  setTabOrder(txtFormatString, chkSmartEdit);
  setTabOrder(chkSmartEdit, cmdOK);
  setTabOrder(cmdOK, cmdCancel);

  connect(cmdOK, &QPushButton::clicked, this, &frmFormatCreator::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmFormatCreator::cmdCancel_Click);
  connect(cmdAddField, &QPushButton::clicked, this, &frmFormatCreator::cmdAddField_Click);
  connect(tvwFields, &QTreeWidget::itemClicked, this, &frmFormatCreator::tvwFields_NodeClick);
  // Moving through the tree with the keys selects nodes as clicks do.
  connect(tvwFields, &QTreeWidget::itemSelectionChanged, this, &frmFormatCreator::tvwFields_NodeClick);
  connect(tvwFields, &QTreeWidget::itemDoubleClicked, this, &frmFormatCreator::tvwFields_DblClick);
  // The list index is cast straight to ItemChoice, so the order of the captions must match the
  // values of that type. An index outside 0 to 3, such as -1 for no choice, becomes None.
  connect(comboItemType, &QComboBox::currentIndexChanged, this,
          [this](int index) { model_.itemChoice = index >= 0 && index <= 3 ? ItemChoice(index) : ItemChoice::None; });
  // The box was checked before this connection, so the model is not told of that first state; its
  // own starting value must agree with it.
  connect(chkSmartEdit, &QCheckBox::toggled, this, [this](bool on) { model_.smartEdit = on; });
  connect(txtFormatString, &QPlainTextEdit::textChanged, this, &frmFormatCreator::txtFormatString_Change);
  // Both handlers see each key, but one acts on Left and the other on Backspace, so at most one
  // changes the selection.
  txtFormatString->keyPressed = [this](QKeyEvent* e) {
    txtFormatString_KeyDown(e);
    txtFormatString_KeyPress(e);
  };
  txtFormatString->keyReleased = [this](QKeyEvent*) { txtFormatString_Click(); };
  txtFormatString->clicked = [this] { txtFormatString_Click(); };
  // While the format box has the focus Enter makes a new line rather than pressing OK.
  txtFormatString->focusGained = [this] { cmdOK->setDefault(false); };
  txtFormatString->focusLost = [this] { cmdOK->setDefault(true); };

  Form_Load();
}

frmFormatCreator::~frmFormatCreator() {
  // The box outlives this part of the dialog: QWidget's destructor takes the focus from it
  // (focus lost) and deletes it afterwards. Its handlers reach into the dialog, so they go first.
  txtFormatString->keyPressed = nullptr;
  txtFormatString->keyReleased = nullptr;
  txtFormatString->clicked = nullptr;
  txtFormatString->focusGained = nullptr;
  txtFormatString->focusLost = nullptr;
}

// Gives the dialog a fixed size and places the controls from twips, so the layout follows the
// screen's resolution. It runs after all the controls exist.
void frmFormatCreator::placeControls() {
  setFixedSize(twipsToPixelsX(this, 9540), twipsToPixelsY(this, 8505));
  tbsFormatString->setGeometry(twipsRect(this, 120, 120, 9285, 5235));
  tbsPreview->setGeometry(twipsRect(this, 120, 5460, 9285, 2355));
  cmdOK->setGeometry(twipsRect(this, 6720, 7980, 1215, 375));
  cmdCancel->setGeometry(twipsRect(this, 8040, 7980, 1215, 375));

  // The places on the tab controls are measured from the tab control's corner; the pages start
  // below the tab bar.
  auto onPage = [this](QTabWidget* tabs, QWidget* w, int x, int y, int width, int height) {
    // Turns a place measured from the tab control into one on its page. With a frame of 1 and a
    // tab bar 22 pixels high the page starts at (1, 23), so a control at (8, 28) goes to (7, 5).
    // The size hint gives the bar's height before the dialog is shown.
    const int frame = tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
    const QPoint pageOrigin(frame, tabs->tabBar()->sizeHint().height() + frame);
    QRect r = twipsRect(this, x, y, width, height);
    r.translate(-pageOrigin);
    w->setGeometry(r);
  };
  onPage(tbsFormatString, tvwFields, 120, 420, 3195, 4275);
  onPage(tbsFormatString, comboItemType, 120, 4800, 1695, 315);
  onPage(tbsFormatString, cmdAddField, 1860, 4800, 315, 315);
  onPage(tbsFormatString, txtFormatString, 3420, 420, 5655, 4275);
  onPage(tbsFormatString, chkSmartEdit, 3420, 4800, 1515, 315);
  // The caption is not cut off where the font is wider than the one the dialog was drawn with.
  chkSmartEdit->resize(qMax(chkSmartEdit->width(), chkSmartEdit->sizeHint().width()), chkSmartEdit->height());
  comboItemType->resize(comboItemType->width(), qMax(comboItemType->height(), cmdAddField->height()));
  // Preview and notes share one place because they lie on different pages.
  onPage(tbsPreview, txtPreview, 120, 420, 9015, 1755);
  onPage(tbsPreview, lblDescription, 120, 420, 9015, 1815);
}

void frmFormatCreator::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  QString help = FormatCreatorModel::helpText();
  help.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lblDescription->setText(help);
  buildFieldTree();
  comboItemType->setCurrentIndex(0);
}

// Nodes are found again by group key, so the catalogue must list a parent before its sub-groups; a
// group whose parent is not yet known lands at the top level.
void frmFormatCreator::buildFieldTree() {
  tvwFields->clear();
  QHash<QString, QTreeWidgetItem*> groups;
  for (const FieldGroup& group : fieldCatalogue()) {
    QTreeWidgetItem* parent = groups.value(group.parentKey);
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvwFields);
    node->setText(0, group.caption);
    node->setData(0, kGroupKeyRole, group.key);
    groups.insert(group.key, node);
    // A group's own fields come before its sub-groups, which the catalogue lists after it.
    for (const QString& word : group.fields) (new QTreeWidgetItem(node))->setText(0, word);
  }
  // Groups are expanded in a second pass, when the whole tree stands and each has its children.
  for (const FieldGroup& group : fieldCatalogue())
    if (group.expanded) groups.value(group.key)->setExpanded(true);
}

void frmFormatCreator::setFormatText(const QString& text) {
  model_.setFormatText(text);
  // Changing the box emits textChanged, which also refreshes the preview.
  txtFormatString->setPlainText(text);
}

QString frmFormatCreator::editFormat(QWidget* owner, const QString& text) {
  frmFormatCreator creator(owner);
  creator.setFormatText(QString());
  creator.setFormatText(text);
  creator.setWindowModality(Qt::WindowModal);
  // The dialog's result code is not needed: the model holds the accepted text after OK and the
  // opener's text after a cancel.
  execModal(creator);
  return creator.FormatText();
}

// Limits the selection to the text, so a stale or overlong one cannot put the cursor outside it.
// The character count includes the final paragraph mark: "[a]" counts 4, so the last position is
// 3, and a start of 2 with length 5 selects 2 to 3.
void frmFormatCreator::select(TextSelection selection) {
  QTextCursor cursor = txtFormatString->textCursor();
  const int end = cursor.document()->characterCount() - 1;
  const int start = qBound(0, selection.start, end);
  cursor.setPosition(start);
  cursor.setPosition(qBound(start, selection.start + selection.length, end), QTextCursor::KeepAnchor);
  txtFormatString->setTextCursor(cursor);
}

// Start and length are the same whichever way the user dragged; the caret's side is not kept.
TextSelection frmFormatCreator::selection() const {
  const QTextCursor cursor = txtFormatString->textCursor();
  return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void frmFormatCreator::cmdOK_Click() {
  // The plain text has one character for each line break, as the cursor positions do, so offsets
  // found by the model can be used in select() directly.
  const BracketCheck check = model_.accept(txtFormatString->toPlainText());
  if (check.verdict == BracketCheck::Accepted) {
    done(QDialog::Accepted);
    return;
  }
  // On refusal the dialog stays open; once the message is closed, the place the check reports is
  // selected and the box gets the focus for correction.
  messageBox(check.message(), mb::OkOnly | mb::Exclamation, ProgramIdentity::current().title, this);
  select(check.selection);
  txtFormatString->setFocus(Qt::OtherFocusReason);
}

// Calls done() directly: reject() is overridden to come here, so calling it would recurse without
// end.
void frmFormatCreator::cmdCancel_Click() { done(QDialog::Rejected); }

void frmFormatCreator::reject() { cmdCancel_Click(); }

// Inserts the tag for the selected field at the caret, replacing any selected text. Groups and
// top-level nodes are passed over, because a tag needs both a field word and its group's key.
void frmFormatCreator::cmdAddField_Click() {
  const QList<QTreeWidgetItem*> selected = tvwFields->selectedItems();
  if (selected.isEmpty() || selected.first()->childCount() > 0) return;
  QTreeWidgetItem* node = selected.first();
  if (!node->parent()) return;
  const QString tag = model_.tagFor(node->text(0), node->parent()->data(0, kGroupKeyRole).toString());
  if (tag.isEmpty()) return;
  txtFormatString->textCursor().insertText(tag);
}

void frmFormatCreator::tvwFields_NodeClick() {
  const QList<QTreeWidgetItem*> selected = tvwFields->selectedItems();
  // The same conditions as in cmdAddField_Click, so the button is enabled just for nodes that it
  // would try to insert; keep the two in step.
  cmdAddField->setEnabled(!selected.isEmpty() && selected.first()->childCount() == 0 && selected.first()->parent());
}

void frmFormatCreator::tvwFields_DblClick() {
  // On a group this inserts nothing, but the focus still moves to the format box.
  cmdAddField_Click();
  txtFormatString->setFocus(Qt::OtherFocusReason);
}

void frmFormatCreator::txtFormatString_Change() {
  // When the model gives no preview, the last one stays on display.
  if (const auto text = FormatCreatorModel::preview(txtFormatString->toPlainText())) txtPreview->setPlainText(*text);
}

// Also called after each key release, so moving the caret by keyboard can select a tag just as a
// click can.
void frmFormatCreator::txtFormatString_Click() {
  if (const auto tag = model_.tagSelectionAt(txtFormatString->toPlainText(), selection().start)) select(*tag);
}

void frmFormatCreator::txtFormatString_KeyPress(QKeyEvent* e) {
  // Backspace with Ctrl is left to the box, which has its own meaning for it.
  if (e->key() != Qt::Key_Backspace || (e->modifiers() & Qt::ControlModifier)) return;
  // The key itself then deletes the selected tag as a whole.
  if (const auto tag = FormatCreatorModel::backspaceSelection(txtFormatString->toPlainText(), selection()))
    select(*tag);
}

// Runs before the box moves the caret, so the model can first change the selection that the arrow
// key starts from.
void frmFormatCreator::txtFormatString_KeyDown(QKeyEvent* e) {
  if (e->key() != Qt::Key_Left) return;
  // The arrow's own move then leaves the caret at the start of the former selection.
  if (const auto caret = model_.leftArrowSelection(selection())) select(*caret);
}

}  // namespace kestrune
