/*
 * Shows the carts of an AudioBrowserModel in a list with a search box, a view mode box and a
 * details pane. The model holds the search text, the rows, the current row and the view mode; the
 * widget passes user actions to it and redraws from it with showRows(). While the code itself
 * fills the list or the search box, filling_ is set, so that the signals this causes are not taken
 * for user actions. A newly selected row emits ItemSelected and an activated one ItemChosen.
 */
#include "playout/ui/uAudioBrowser.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestrune {

uAudioBrowser::uAudioBrowser(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ctlBrowser"));
  txtSearch_ = new QLineEdit(this);
  txtSearch_->setObjectName(QStringLiteral("txtSearch"));
  txtSearch_->setPlaceholderText(QStringLiteral("Search carts: number, title, artist or reference"));
  txtSearch_->setClearButtonEnabled(true);
  cboViewMode_ = new QComboBox(this);
  cboViewMode_->setObjectName(QStringLiteral("cboViewMode"));
  cboViewMode_->addItem(QStringLiteral("Details"), AudioBrowserModel::kViewDetails);
  cboViewMode_->addItem(QStringLiteral("Compact"), AudioBrowserModel::kViewCompact);
  cboViewMode_->addItem(QStringLiteral("List"), AudioBrowserModel::kViewList);
  cboViewMode_->setToolTip(QStringLiteral("How the browser shows the carts"));
  lstCarts_ = new QTreeWidget(this);
  lstCarts_->setObjectName(QStringLiteral("lstCarts"));
  lstCarts_->setRootIsDecorated(false);
  lstCarts_->setUniformRowHeights(true);
  lstCarts_->setAlternatingRowColors(true);
  lstCarts_->setSelectionMode(QAbstractItemView::SingleSelection);
  lstCarts_->setToolTip(QStringLiteral("Double-click a cart, or press Enter, to choose it"));
  lblDetails_ = new QLabel(this);
  lblDetails_->setObjectName(QStringLiteral("lblDetails"));
  lblDetails_->setWordWrap(true);
  lblDetails_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblDetails_->setFrameShape(QFrame::StyledPanel);
  lblDetails_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblCount_ = new QLabel(this);
  lblCount_->setObjectName(QStringLiteral("lblCount"));

  auto* top = new QHBoxLayout;
  top->addWidget(txtSearch_, 1);
  top->addWidget(cboViewMode_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top);
  layout->addWidget(lstCarts_, 3);
  layout->addWidget(lblDetails_, 2);
  layout->addWidget(lblCount_);

  // Each edit restarts this single-shot timer, so a search waits until typing has paused for
  // kSearchDelayMs.
  searchTimer_.setSingleShot(true);
  searchTimer_.setInterval(kSearchDelayMs);
  connect(&searchTimer_, &QTimer::timeout, this, &uAudioBrowser::runSearch);
  connect(txtSearch_, &QLineEdit::textEdited, this, [this] {
    // With OptionFlag1 off, typing starts no search by itself; Enter still does.
    if (model_.OptionFlag1) searchTimer_.start();
  });
  connect(txtSearch_, &QLineEdit::returnPressed, this, &uAudioBrowser::runSearch);
  // The clear button edits no text by typing.
  connect(txtSearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The model still holds the text of the last search here, so emptying the box searches again
    // only if that text was not empty. filling_ keeps out the change made by setHDReference.
    if (text.isEmpty() && !model_.searchText().isEmpty() && !filling_) runSearch();
  });
  // activated comes only from the user's choice, so setCurrentIndex in applyViewMode does not lead
  // back here.
  connect(cboViewMode_, &QComboBox::activated, this,
          [this](int index) { setViewMode(cboViewMode_->itemData(index).toInt()); });
  connect(lstCarts_, &QTreeWidget::currentItemChanged, this, &uAudioBrowser::currentRowChanged);
  connect(lstCarts_, &QTreeWidget::itemActivated, this, &uAudioBrowser::choose);
  txtSearch_->installEventFilter(this);
  applyViewMode();
  showRows();
}

void uAudioBrowser::setMiniBrowserMode(bool on) {
  model_.MiniBrowserMode = on;
  lblCount_->setVisible(!on);
}

void uAudioBrowser::setViewMode(int mode) {
  // When the model returns false, nothing is redrawn and no signal goes out.
  if (!model_.setViewMode(mode)) return;
  applyViewMode();
  showRows();
  emit ViewModeChanged(mode);
}

void uAudioBrowser::setCartStore(CartStore* store) {
  model_.setCartStore(store);
  // A new store does not redraw the list by itself; StartBrowser or RefreshView does. Taking the
  // store away redraws at once.
  if (!store) showRows();
}

void uAudioBrowser::StartBrowser() {
  model_.start();
  showRows();
}

void uAudioBrowser::StopBrowser() {
  // Stopped first, so that a search still waiting cannot refresh the browser after it has stopped.
  searchTimer_.stop();
  model_.stop();
  showRows();
}

void uAudioBrowser::RefreshView() {
  model_.refresh();
  showRows();
}

void uAudioBrowser::setHDReference(const QString& reference) {
  const QString searched = model_.searchText();
  model_.setReference(reference);
  // The box is rewritten only when the reference changed the model's search text; otherwise text
  // typed but not yet searched stays. Without filling_, a box emptied here would start a search
  // through textChanged.
  if (model_.searchText() != searched) {
    filling_ = true;
    txtSearch_->setText(model_.searchText());
    filling_ = false;
  }
  showRows();
}

bool uAudioBrowser::eventFilter(QObject* watched, QEvent* event) {
  // Down from the search box goes on into the list.
  if (watched == txtSearch_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && lstCarts_->topLevelItemCount() > 0) {
    // Only a list with rows takes the focus, and a row that is already current stays so. Returning
    // true keeps the key from the search box.
    lstCarts_->setFocus();
    if (!lstCarts_->currentItem()) lstCarts_->setCurrentItem(lstCarts_->topLevelItem(0));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void uAudioBrowser::runSearch() {
  // Enter may come while the timer is running; stopping it avoids a second search for the same
  // text.
  searchTimer_.stop();
  model_.setSearchText(txtSearch_->text());
  RefreshView();
}

// Sets the columns and headings only. The cells depend on the columns too, so showRows() must
// follow.
void uAudioBrowser::applyViewMode() {
  const int mode = model_.viewMode();
  const int index = cboViewMode_->findData(mode);
  if (index >= 0) cboViewMode_->setCurrentIndex(index);
  const std::vector<AudioBrowserModel::Column> columns = AudioBrowserModel::columns(mode);
  QStringList titles;
  for (AudioBrowserModel::Column c : columns) titles << AudioBrowserModel::columnTitle(c);
  lstCarts_->setColumnCount(int(titles.size()));
  lstCarts_->setHeaderLabels(titles);
  lstCarts_->header()->setStretchLastSection(true);
  lblDetails_->setVisible(mode == AudioBrowserModel::kViewDetails);
}

// Rebuilds the list from the model. clear() and setCurrentItem() both signal a change of the
// current row; without filling_, clearing a list whose row 3 is current could pass another row or
// -1 to the model and lose the 3 before it is restored below.
void uAudioBrowser::showRows() {
  filling_ = true;
  lstCarts_->clear();
  const std::vector<AudioBrowserModel::Column> columns = AudioBrowserModel::columns(model_.viewMode());
  // Rows are added in model order and the list does not sort, so a row's index in the list is its
  // index in the model. currentRowChanged relies on this.
  for (const PlayoutCartPtr& cart : model_.rows()) {
    auto* row = new QTreeWidgetItem(lstCarts_);
    for (size_t c = 0; c < columns.size(); ++c) row->setText(int(c), AudioBrowserModel::cellText(*cart, columns[c]));
  }
  if (model_.current() >= 0) {
    QTreeWidgetItem* current = lstCarts_->topLevelItem(model_.current());
    lstCarts_->setCurrentItem(current);
    lstCarts_->scrollToItem(current);
  }
  // The last column is left out because it stretches: of four columns, 0 to 2 are fitted to their
  // content.
  for (int c = 0; c + 1 < int(columns.size()); ++c) lstCarts_->resizeColumnToContents(c);
  filling_ = false;
  lblCount_->setText(model_.started() ? model_.countText() : QString());
  showDetails();
}

void uAudioBrowser::showDetails() { lblDetails_->setText(model_.details().join(QLatin1Char('\n'))); }

void uAudioBrowser::currentRowChanged() {
  if (filling_) return;
  QTreeWidgetItem* item = lstCarts_->currentItem();
  // No current item is passed on as -1. When the model returns false, the details stay and no
  // signal goes out.
  if (!model_.setCurrent(item ? lstCarts_->indexOfTopLevelItem(item) : -1)) return;
  showDetails();
  emit ItemSelected(model_.currentReference());
}

void uAudioBrowser::choose() {
  // Takes the reference from the model, which currentRowChanged keeps in step with the list; an
  // empty one emits nothing.
  const QString reference = model_.currentReference();
  if (!reference.isEmpty()) emit ItemChosen(reference);
}

}  // namespace kestrune
