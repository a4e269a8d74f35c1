/*
 * A modeless window in which the details of an item, or of the presenter and show, are typed,
 * browsed for or dropped, and then sent line by line to a service window. The controls hold the
 * current values: pullFields copies them into model_, the model does the work, and the handlers
 * write its results back to the controls. At most one window counts as open, found through
 * instance() and load(). Closing goes through Unload, which hides the window and deletes it later.
 * Because cmdBrowse_Click waits inside its own handler, unloading_ and browsing_ settle which of
 * the two lets go of the window.
 */
#include "console/ui/frmManualKIV.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/DebugLog.h"
#include "common/TextTools.h"
#include "console/ServiceConsole.h"
#include "console/ui/AudioBrowserWindow.h"
#include "console/ui/ManualPageStrip.h"
#include "platform/EventWait.h"
#include "playout/CartStore.h"
#include "playout/ui/ColourScheme.h"
#include "templates/GenericItemSource.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/KeyPreview.h"
#include "widgets/OkCancelButtons.h"
#include "widgets/TopmostWindow.h"

// Stands outside the namespace because the macro declares a global function.
static void initConsoleResources() { Q_INIT_RESOURCE(Console); }

namespace kestrune {

namespace {

// The QPointer turns null by itself when the window is deleted, so a stale address is not handed
// out.
QPointer<frmManualKIV>& openWindow() {
  static QPointer<frmManualKIV> window;
  return window;
}

// The key "olvane" gives ":/kestrune/console/pictures/olvane.svg".
QPixmap selectorPicture(const char* key) {
  return QPixmap(QStringLiteral(":/kestrune/console/pictures/") + QString::fromLatin1(key) + QStringLiteral(".svg"));
}

QLineEdit* textBox(const char* name, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// The buddy makes the ampersand in the caption work: Alt+C on "&Cart Number:" moves the focus to
// the cart box.
QLabel* boxLabel(const char* name, const QString& caption, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setBuddy(buddy);
  return label;
}

}  // namespace

frmManualKIV* frmManualKIV::instance() {
  frmManualKIV* w = openWindow().data();
  // A window that is unloading still exists until its deferred deletion, but counts as gone, so
  // load() makes a new one instead of reviving it.
  return w && !w->unloading_ ? w : nullptr;
}

// When a window is already open it is returned as it is, and the owner passed in is not used.
frmManualKIV* frmManualKIV::load(QWidget* owner) {
  if (frmManualKIV* open = instance()) return open;
  auto* window = new frmManualKIV(owner);
  openWindow() = window;
  return window;
}

frmManualKIV::frmManualKIV(QWidget* owner) : QDialog(owner) {
  // The resources have to be registered before buildControls and Form_Load load pictures from
  // them.
  initConsoleResources();
  setObjectName(QStringLiteral("frmManualKIV"));
  setWindowTitle(QStringLiteral("Update KIV"));
  setModal(false);
  buildControls();
  Form_Load();
}

frmManualKIV::~frmManualKIV() = default;

// Four selectors lead to two frames: the three item pages share fraItem_ and only Show Info uses
// fraInfo_. The controls must all exist before Form_Load, which fills them.
void frmManualKIV::buildControls() {
  tbsUpdate_ = new ManualPageStrip(this);
  const struct {
    const char* name;
    const char* caption;
  } selectors[] = {{"ShowInfo", "Show Info"}, {"ComingUp", "Coming Up"}, {"Next", "Next"}, {"Now", "Now"}};
  // The position in the array is the page number passed to setCurrentPage, so the order has to
  // agree with the page constants of ManualEntryModel.
  for (int page = 0; page < 4; ++page) {
    ManualPageSelector* s =
        tbsUpdate_->addPage(QString::fromLatin1(selectors[page].name), QString::fromLatin1(selectors[page].caption));
    connect(s, &ManualPageSelector::clicked, this, [this, page] { selectPage(page); });
  }

  // The item page.
  fraItem_ = new QFrame(tbsUpdate_);
  fraItem_->setObjectName(QStringLiteral("fraItem"));
  fraItem_->setFrameShape(QFrame::StyledPanel);
  auto* item = new QGridLayout(fraItem_);
  txtCartNumber_ = textBox("txtCartNumber", fraItem_);
  cmdBrowse_ = new QPushButton(QStringLiteral("&Browse"), fraItem_);
  cmdBrowse_->setObjectName(QStringLiteral("cmdBrowse"));
  // Push buttons in a dialog are auto-default, so with the focus on Browse the Enter key would
  // press it; this keeps Browse from becoming the default button.
  cmdBrowse_->setAutoDefault(false);
  cmdBrowse_->setToolTip(QStringLiteral("Choose the item in the audio browser"));
  item->addWidget(boxLabel("lblCartNumber", QStringLiteral("&Cart Number:"), txtCartNumber_, fraItem_), 0, 0);
  item->addWidget(txtCartNumber_, 0, 1);
  item->addWidget(cmdBrowse_, 0, 2);
  txtItemName_ = textBox("txtItemName", fraItem_);
  item->addWidget(boxLabel("lblItemName", QStringLiteral("&Item Name:"), txtItemName_, fraItem_), 1, 0);
  item->addWidget(txtItemName_, 1, 1, 1, 2);
  for (int i = 0; i < 3; ++i) {
    // For i = 2 this makes txtArtist3 with the label "Artist &3:" (Alt+3) in grid row 4.
    QLineEdit* box = new QLineEdit(fraItem_);
    box->setObjectName(QStringLiteral("txtArtist%1").arg(i + 1));
    txtArtist_[size_t(i)] = box;
    auto* label = new QLabel(QStringLiteral("Artist &%1:").arg(i + 1), fraItem_);
    label->setObjectName(QStringLiteral("lblArtist%1").arg(i + 1));
    label->setBuddy(box);
    item->addWidget(label, 2 + i, 0);
    item->addWidget(box, 2 + i, 1, 1, 2);
  }
  comboItemType_ = new QComboBox(fraItem_);
  comboItemType_->setObjectName(QStringLiteral("comboItemType"));
  comboItemType_->setEditable(false);
  item->addWidget(boxLabel("lblItemType", QStringLiteral("Item &Type"), comboItemType_, fraItem_), 5, 0);
  item->addWidget(comboItemType_, 5, 1);
  txtNotes_ = new QPlainTextEdit(fraItem_);
  txtNotes_->setObjectName(QStringLiteral("txtNotes"));
  // Tab moves on to the next control instead of putting a tab character into the notes.
  txtNotes_->setTabChangesFocus(true);
  // Twice the height of a one-line box plus 6 pixels: a box of 22 gives 50.
  txtNotes_->setFixedHeight(txtItemName_->sizeHint().height() * 2 + 6);
  auto* notesLabel = boxLabel("lblNotes", QStringLiteral("&Notes:"), txtNotes_, fraItem_);
  notesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  item->addWidget(notesLabel, 6, 0);
  item->addWidget(txtNotes_, 6, 1, 1, 2);
  item->setColumnStretch(1, 1);
  // The empty row 7 takes up spare height, so the rows above stay together at the top.
  item->setRowStretch(7, 1);

  // The presenter and show page.
  fraInfo_ = new QFrame(tbsUpdate_);
  fraInfo_->setObjectName(QStringLiteral("fraInfo"));
  fraInfo_->setFrameShape(QFrame::StyledPanel);
  auto* info = new QGridLayout(fraInfo_);
  txtPresenterReference_ = textBox("txtPresenterReference", fraInfo_);
  txtPresenterFullname_ = textBox("txtPresenterFullname", fraInfo_);
  txtShowReference_ = textBox("txtShowReference", fraInfo_);
  txtShowTitle_ = textBox("txtShowTitle", fraInfo_);
  info->addWidget(
      boxLabel("lblPresenterReference", QStringLiteral("&Presenter Reference:"), txtPresenterReference_, fraInfo_), 0,
      0);
  info->addWidget(txtPresenterReference_, 0, 1);
  info->addWidget(
      boxLabel("lblPresenterFullname", QStringLiteral("P&resenter Fullname:"), txtPresenterFullname_, fraInfo_), 1, 0);
  info->addWidget(txtPresenterFullname_, 1, 1);
  info->addWidget(boxLabel("lblShowReference", QStringLiteral("&Show Reference:"), txtShowReference_, fraInfo_), 2, 0);
  info->addWidget(txtShowReference_, 2, 1);
  info->addWidget(boxLabel("lblShowTitle", QStringLiteral("S&how Title:"), txtShowTitle_, fraInfo_), 3, 0);
  info->addWidget(txtShowTitle_, 3, 1);
  info->setColumnStretch(1, 1);
  info->setRowStretch(4, 1);

  // Both frames sit in the same page area; tbsUpdate_Click decides which one is visible.
  tbsUpdate_->pageArea()->addWidget(fraItem_);
  tbsUpdate_->pageArea()->addWidget(fraInfo_);

  // The buttons.
  cmdClear_ = new QToolButton(this);
  cmdClear_->setObjectName(QStringLiteral("cmdClear"));
  cmdClear_->setIcon(QIcon(QStringLiteral(":/kestrune/console/pictures/clear.svg")));
  cmdClear_->setIconSize(QSize(24, 24));
  cmdClear_->setToolTip(QStringLiteral("Clear the details"));
  cmdClear_->setAutoRaise(true);
  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK_ = buttons.ok;
  cmdCancel_ = buttons.cancel;
  buttons.row->insertWidget(0, cmdClear_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tbsUpdate_, 1);
  layout->addLayout(buttons.row);
  setMinimumWidth(twipsToPixelsX(this, 6600));

  connect(cmdOK_, &QPushButton::clicked, this, &frmManualKIV::cmdOK_Click);
  connect(cmdCancel_, &QPushButton::clicked, this, &frmManualKIV::cmdCancel_Click);
  connect(cmdClear_, &QToolButton::clicked, this, &frmManualKIV::cmdClear_Click);
  connect(cmdBrowse_, &QPushButton::clicked, this, &frmManualKIV::cmdBrowse_Click);
  // textChanged also fires when code sets the text, so a number that comes from the browser or a
  // drop reads its cart like a typed one. It does not fire when the text stays the same.
  connect(txtCartNumber_, &QLineEdit::textChanged, this, &frmManualKIV::txtCartNumber_Change);
  // Connected before Form_Load chooses the first page, so a page change signalled there already
  // reaches the handler.
  connect(tbsUpdate_, &ManualPageStrip::pageChanged, this, &frmManualKIV::tbsUpdate_Click);
  for (QWidget* box : {static_cast<QWidget*>(txtCartNumber_), static_cast<QWidget*>(txtItemName_),
                       static_cast<QWidget*>(txtArtist_[0]), static_cast<QWidget*>(txtArtist_[1]),
                       static_cast<QWidget*>(txtArtist_[2]), static_cast<QWidget*>(txtPresenterReference_),
                       static_cast<QWidget*>(txtPresenterFullname_), static_cast<QWidget*>(txtShowReference_),
                       static_cast<QWidget*>(txtShowTitle_)})
    ControlTools::SelectAllOnFocus(box);

  // Every drop comes to the window, which decides by where it lands.
  setAcceptDrops(true);
  // Line edits and text boxes accept text drops by themselves and would insert the raw text. Only
  // children that exist by now are found, so this has to follow the building of the controls; one
  // added later needs the same call.
  for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);
  keyPreview_ = new KeyPreview(this, [this](QKeyEvent* key) { return Form_KeyDown(key); });
}

void frmManualKIV::Form_Load() {
  // 1. The playout system's colours.
  const QColor back = SchemeColours::toColor(ColourScheme().CurrentScheme().BackColour);
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(tbsUpdate_)}) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    w->setPalette(p);
    // Without this the strip, being a child widget, would not fill its background with the
    // palette's colour.
    w->setAutoFillBackground(true);
  }
  // 2. In front of other windows.
  setTopmost(this, true);
  // 3. The item types, song selected.
  comboItemType_->clear();
  for (qint32 type : ManualEntryModel::itemTypes()) {
    // The number is stored as item data, which is what pullFields and showCartFields work with;
    // the text is only for display.
    comboItemType_->addItem(ManualEntryModel::itemTypeText(type), type);
    // The entry just added is the last, hence count() - 1. If no song type came up, the combo box
    // would stay on its first entry.
    if (type == itemtype::kSong) comboItemType_->setCurrentIndex(comboItemType_->count() - 1);
  }
  // 4. The current item's page; the others show the dim picture.
  for (int page = 0; page < tbsUpdate_->count(); ++page)
    tbsUpdate_->selector(page)->picture()->setPixmap(selectorPicture("olvanedis"));
  // Comes after the loop has dimmed every selector, so that the page's own picture can replace the
  // dim one.
  tbsUpdate_->setCurrentPage(ManualEntryModel::kPageNow);
  txtCartNumber_->setFocus();
}

// Writes to the controls, not to model_, because the next pullFields would overwrite the model.
// All four arguments are strings, with the presenter's name ahead of the reference, so the
// compiler does not notice a swap.
void frmManualKIV::presetShowInfo(const QString& presenterFullname, const QString& presenterReference,
                                  const QString& showReference, const QString& showTitle) {
  txtPresenterFullname_->setText(presenterFullname);
  txtPresenterReference_->setText(presenterReference);
  txtShowReference_->setText(showReference);
  txtShowTitle_->setText(showTitle);
}

// show() does nothing for a window that is already visible; raise and activate bring that one
// forward.
void frmManualKIV::showModeless() {
  show();
  raise();
  activateWindow();
}

int frmManualKIV::currentPage() const { return tbsUpdate_->currentPage(); }

// The reference shows the controls as they are at this call. Later typing appears in it only after
// another pull, and it must not outlive the window.
const ManualEntryModel& frmManualKIV::model() {
  pullFields();
  return model_;
}

// Overwrites these model fields from the controls, so a handler calls it before the model works
// and not between the model's result and its display. The cart store is fetched anew each time as
// well.
void frmManualKIV::pullFields() {
  model_.store = CartStore::current();
  model_.page = tbsUpdate_->currentPage();
  model_.cartNumber = txtCartNumber_->text();
  model_.itemName = txtItemName_->text();
  for (size_t i = 0; i < txtArtist_.size(); ++i) model_.artist[i] = txtArtist_[i]->text();
  // With nothing selected the index is -1 and the type is sent as 0.
  model_.itemType = comboItemType_->currentIndex() >= 0 ? comboItemType_->currentData().toInt() : 0;
  model_.notes = txtNotes_->toPlainText();
  model_.presenterReference = txtPresenterReference_->text();
  model_.presenterFullname = txtPresenterFullname_->text();
  model_.showReference = txtShowReference_->text();
  model_.showTitle = txtShowTitle_->text();
}

// What a cart fills in: the item name, the first artist, the notes and the item type.
void frmManualKIV::showCartFields() {
  // The cart number box is left alone, so filling these in does not start another read. The second
  // and third artist keep what was typed.
  txtItemName_->setText(model_.itemName);
  txtArtist_[0]->setText(model_.artist[0]);
  txtNotes_->setPlainText(model_.notes);
  comboItemType_->setCurrentIndex(ControlTools::FindItemData(comboItemType_, model_.itemType));
}

// ---- Sending ---------------------------------------------------------------------------------

void frmManualKIV::cmdOK_Click() {
  if (unloading_) return;
  pullFields();
  // The lines are put together before the first is sent, so whatever happens while one is handled
  // cannot change the list being walked.
  const QStringList lines = model_.okLines();
  // Handling a line may run code that destroys this window; the guard tells, and after that no
  // member may be touched.
  QPointer<frmManualKIV> self(this);
  for (const QString& line : lines) {
    // A service window gone meanwhile takes nothing; one that fails on a line does not keep the
    // window open.
    if (ServiceConsole* service = updateService_.data()) {
      try {
        service->SetKIVInformation(line);
      } catch (...) {
        // The failed line is logged and the loop goes on with the next.
        WriteDebugLine(QStringLiteral("frmManualKIV - the service window failed on the line ") + line, 5);
      }
    }
    if (!self) return;
  }
  Unload();
}

void frmManualKIV::cmdClear_Click() {
  pullFields();
  model_.clear();
  // Selects the first type in the list, whichever it is; Form_Load instead looks for the song
  // type.
  comboItemType_->setCurrentIndex(0);
  txtItemName_->clear();
  for (QLineEdit* box : txtArtist_) box->clear();
  txtNotes_->clear();
  // If the box held text, this runs txtCartNumber_Change, which pulls the fields into the model
  // again. The item boxes are therefore emptied before it.
  txtCartNumber_->clear();
  txtShowReference_->clear();
  txtShowTitle_->clear();
  txtPresenterFullname_->clear();
  txtPresenterReference_->clear();
}

void frmManualKIV::Unload() {
  if (unloading_) return;
  // Set before hide(), so that a further call made meanwhile returns at once and instance() no
  // longer finds the window.
  unloading_ = true;
  hide();
  // A Browse waiting for the audio browser lets go of the window itself once its wait has ended.
  if (!browsing_) deleteLater();
}

// ---- The cart --------------------------------------------------------------------------------

void frmManualKIV::txtCartNumber_Change() { ReadCartsDetails(); }

// The boxes are rewritten only when the model reports success; otherwise what the user typed
// stays.
void frmManualKIV::ReadCartsDetails() {
  pullFields();
  if (model_.readCartsDetails()) showCartFields();
}

// Runs the whole trip to the audio browser in one call. Other events are handled during the wait,
// so this window and the browser may both be closed or deleted before it returns; hence the
// guarded pointers.
void frmManualKIV::cmdBrowse_Click() {
  QPointer<AudioBrowserWindow> browser = AudioBrowser();
  if (!browser || unloading_) return;
  if (browsing_) {
    // The browser is out already: bring it forward again.
    browser->raise();
    return;
  }
  pullFields();
  const QString typed = TextTools::TrimBlanks(model_.cartNumber);
  // With an empty cart box the browser keeps the reference it has.
  if (!typed.isEmpty()) browser->setHDReference(typed);
  browser->setDescription(QStringLiteral("Choose the first item..."));
  // The browser's right edge lines up with this window's; its frame is known once it is shown.
  const QRect mine = frameGeometry();
  // For a window at x = 100 that is 400 wide and a browser frame of 600, the browser goes to x =
  // -100, and both end at 500. Its height on the screen is left as it is.
  auto lineUp = [&] { browser->move(mine.x() + mine.width() - browser->frameGeometry().width(), browser->pos().y()); };
  lineUp();
  setTopmost(browser, true);
  browser->showOwnedBy(parentWidget());
  if (browser->frameGeometry().right() != mine.right()) lineUp();
  browser->activateWindow();

  QPointer<frmManualKIV> self(this);
  browsing_ = true;
  // Ends when this window is gone or unloading, or the browser is gone or hidden. The order
  // matters: self is tested before unloading_ is read through it.
  waitForWindow([&] { return !self || self->unloading_ || !browser || !browser->isVisible(); }, -1, nullptr,
                kBrowsePollMs);
  if (self) browsing_ = false;
  // The browser is put back to normal even if this window no longer exists, since it can outlive
  // it.
  if (browser) {
    setTopmost(browser, false);
    browser->setDescription(QString());
  }
  if (!self) return;
  if (unloading_) {
    // Closed while the browser was out: the browser, opened for this window, goes too, and
    // nothing is taken from it.
    if (browser) browser->hide();
    // Unload left the deletion to this point because browsing_ was set.
    deleteLater();
    return;
  }
  if (!browser) return;  // the program is closing
  activateWindow();
  // Pulled again because the user may have edited the boxes during the wait.
  pullFields();
  // Setting the text starts the change handler, which reads the chosen cart's details.
  if (model_.browsed(browser->Cancelled(), browser->HDReference())) txtCartNumber_->setText(model_.cartNumber);
}

// ---- Pages and keys --------------------------------------------------------------------------

void frmManualKIV::selectPage(int page) {
  tbsUpdate_->setCurrentPage(page);
  tbsUpdate_->setFocus();
}

void frmManualKIV::tbsUpdate_Click(int previousPage) {
  const QPixmap shown = selectorPicture("olvane");
  const QPixmap notShown = selectorPicture("olvanedis");
  // The old page is dimmed before the new one is lit, so if both are the same page it ends up lit.
  // Either lookup may give null and is then skipped.
  if (ManualPageSelector* before = tbsUpdate_->selector(previousPage)) before->picture()->setPixmap(notShown);
  const int page = tbsUpdate_->currentPage();
  if (ManualPageSelector* now = tbsUpdate_->selector(page)) now->picture()->setPixmap(shown);
  // The other frame goes first, so that the window never holds both and grows.
  const bool info = page == ManualEntryModel::kPageShowInfo;
  QFrame* frame = info ? fraInfo_ : fraItem_;
  (info ? fraItem_ : fraInfo_)->setVisible(false);
  frame->setVisible(true);
  frame->raise();
}

// Returns true for Ctrl+Tab alone, which moves to another page; for other keys it returns false.
bool frmManualKIV::Form_KeyDown(QKeyEvent* key) {
  qint16 flag = 0;
  const qint16 code = ProcessHotKey(keycode::windowsKeyCode(key), keycode::windowsShiftState(key), QString(), flag);
  if (code != keycode::kTab || !(key->modifiers() & Qt::ControlModifier)) return false;
  // Clicking a selector changes only the strip, so the model needs the page now shown before
  // ctrlTab() steps on from it.
  model_.page = tbsUpdate_->currentPage();
  model_.ctrlTab();
  tbsUpdate_->setCurrentPage(model_.page);
  return true;
}

// ---- Library items dropped on the window -------------------------------------------------------

// The boxes that are no cart's fields take no drops.
bool frmManualKIV::takesDrops(const QPoint& at) const {
  // The position is in this window's coordinates, which holds because the children take no drops
  // themselves. Bare window area has no child and accepts.
  const QWidget* target = childAt(at);
  if (!target) return true;
  for (const QWidget* refusing :
       {static_cast<const QWidget*>(txtNotes_), static_cast<const QWidget*>(comboItemType_),
        static_cast<const QWidget*>(txtPresenterReference_), static_cast<const QWidget*>(txtPresenterFullname_),
        static_cast<const QWidget*>(txtShowReference_), static_cast<const QWidget*>(txtShowTitle_)}) {
    // childAt returns the innermost widget, which for the notes is the viewport inside the box, so
    // the ancestors have to be compared too.
    if (target == refusing || refusing->isAncestorOf(target)) return false;
  }
  return true;
}

// Answers the drag as well as testing it: the event is accepted as a copy or ignored. The test for
// data comes before hasText(), so an event without data is refused.
bool frmManualKIV::IsDroppableItem(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  const bool droppable =
      takesDrops(event->position().toPoint()) && data && data->hasText() && ManualEntryModel::isDroppable(data->text());
  if (droppable) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
  return droppable;
}

// Begins with the ignore action, so a refused drop tells the source that nothing was taken. Place
// and data are checked again here, independently of the answers given during the drag.
void frmManualKIV::GetDroppedCart(QDropEvent* event) {
  event->setDropAction(Qt::IgnoreAction);
  const QMimeData* data = event->mimeData();
  if (!takesDrops(event->position().toPoint()) || !data || !data->hasText()) {
    event->ignore();
    return;
  }
  // Has to come before drop(): a pull afterwards would replace the dropped number with the one
  // still in the box.
  pullFields();
  if (model_.drop(data->text())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The box's change handler reads the cart's details.
    txtCartNumber_->setText(model_.cartNumber);
  } else {
    event->ignore();
  }
}

void frmManualKIV::dragEnterEvent(QDragEnterEvent* event) { IsDroppableItem(event); }

// Asked again at each move, since the answer depends on which control lies under the pointer.
void frmManualKIV::dragMoveEvent(QDragMoveEvent* event) { IsDroppableItem(event); }

void frmManualKIV::dropEvent(QDropEvent* event) {
  GetDroppedCart(event);
  // Setting the same number again sends no change signal, so this call makes sure that a repeated
  // drop reads the cart anew. It also runs after a refused drop, then with the number already in
  // the box.
  ReadCartsDetails();
}

}  // namespace kestrune
