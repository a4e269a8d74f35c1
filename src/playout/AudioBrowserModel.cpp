/*
 * Keeps the carts found by a store search, with at most one of them current, and supplies the
 * texts that describe them. Searches run only between start() and stop() and with a store set.
 * refresh() replaces the rows and finds the current cart again by its reference, since its row
 * number may change. setReference() can replace the search text to bring a wanted cart into the
 * list.
 */
#include "playout/AudioBrowserModel.h"

#include "common/RegistryTools.h"
#include "common/RegistryWriteGroup.h"
#include "playout/CartStore.h"

namespace kestrune {

// Setting a store does not search it: the rows stay as they are until refresh(). Without a store
// they are dropped at once.
void AudioBrowserModel::setCartStore(CartStore* store) {
  store_ = store;
  if (!store_) {
    rows_.clear();
    more_ = false;
    current_ = -1;
  }
}

void AudioBrowserModel::start() {
  started_ = true;
  refresh();
}

// The search text and view mode stay, so the next start() repeats the same search.
void AudioBrowserModel::stop() {
  started_ = false;
  rows_.clear();
  more_ = false;
  current_ = -1;
}

void AudioBrowserModel::refresh() {
  // Taken before the rows go, as it is read from the current row.
  const QString keep = currentReference();
  rows_.clear();
  more_ = false;
  current_ = -1;
  if (!started_ || !store_) return;
  rows_ = store_->search(searchText_, kMaxRows, OptionFlag2, &more_);
  if (!keep.isEmpty()) select(keep);
}

QString AudioBrowserModel::countText() const {
  if (more_) return QStringLiteral("The first %1 carts: narrow the search").arg(kMaxRows);
  if (rows_.empty()) return QStringLiteral("No carts found");
  return rows_.size() == 1 ? QStringLiteral("1 cart") : QStringLiteral("%1 carts").arg(rows_.size());
}

bool AudioBrowserModel::setCurrent(int row) {
  // An index outside the list means no selection: with 3 rows, 3 and -2 both become -1.
  if (row < -1 || row >= int(rows_.size())) row = -1;
  if (row == current_) return false;
  current_ = row;
  return true;
}

PlayoutCartPtr AudioBrowserModel::currentCart() const {
  return current_ >= 0 && current_ < int(rows_.size()) ? rows_[size_t(current_)] : nullptr;
}

QString AudioBrowserModel::currentReference() const {
  const PlayoutCartPtr cart = currentCart();
  return cart ? referenceOf(*cart) : QString();
}

// A blank library reference, even one of spaces, gives way to the cart number, which the second
// pass of select() can then find.
QString AudioBrowserModel::referenceOf(const PlayoutCart& cart) {
  return cart.libraryReference.trimmed().isEmpty() ? cart.number : cart.libraryReference;
}

// A library reference in a later row beats a number in an earlier one: with cart number "12" in
// row 0 and library reference "12" in row 1, "12" selects row 1. No match leaves nothing selected.
void AudioBrowserModel::select(const QString& reference) {
  current_ = -1;
  // A library reference first, then a cart number, as the store looks them up.
  for (int pass = 0; pass < 2 && current_ < 0; ++pass) {
    for (size_t i = 0; i < rows_.size(); ++i) {
      const PlayoutCart& c = *rows_[i];
      if ((pass == 0 ? c.libraryReference : c.number) == reference) {
        current_ = int(i);
        break;
      }
    }
  }
}

bool AudioBrowserModel::setReference(const QString& reference) {
  select(reference);
  // The store is asked only when the cart is not already listed; without a store or before start()
  // the search ends here.
  if (current_ >= 0 || reference.isEmpty() || !store_ || !started_) return current_ >= 0;
  PlayoutCartPtr cart = store_->lookup(reference, CartStore::kByLibraryReference);
  if (!cart) cart = store_->lookup(reference, CartStore::kByCartNumber);
  if (!cart) return false;
  // This remains the search text afterwards, for later refreshes and for saveSettings().
  searchText_ = cart->number;
  // A cart without audio is still the one asked for.
  const bool withoutAudio = OptionFlag2;
  OptionFlag2 = true;
  refresh();
  OptionFlag2 = withoutAudio;
  // refresh() may have put the earlier selection back, so the wanted cart is selected again; the
  // result is false if the search did not return it.
  select(reference);
  return current_ >= 0;
}

bool AudioBrowserModel::setViewMode(int mode) {
  if (mode < kViewDetails || mode > kViewList || mode == viewMode_) return false;
  viewMode_ = mode;
  return true;
}

std::vector<AudioBrowserModel::Column> AudioBrowserModel::columns(int viewMode) {
  if (viewMode == kViewList)
    return {Column::Number, Column::Title, Column::Artist, Column::Reference, Column::Length, Column::Category};
  return {Column::Number, Column::Title, Column::Artist};
}

QString AudioBrowserModel::columnTitle(Column column) {
  switch (column) {
    case Column::Number:
      return QStringLiteral("Cart");
    case Column::Title:
      return QStringLiteral("Title");
    case Column::Artist:
      return QStringLiteral("Artist");
    case Column::Reference:
      return QStringLiteral("Reference");
    case Column::Length:
      return QStringLiteral("Length");
    case Column::Category:
      return QStringLiteral("Category");
  }
  return {};
}

QString AudioBrowserModel::cellText(const PlayoutCart& cart, Column column) {
  switch (column) {
    case Column::Number:
      return cart.number;
    case Column::Title:
      return cart.itemTitle;
    case Column::Artist:
      return cart.artistName[0];
    case Column::Reference:
      return cart.libraryReference;
    case Column::Length:
      return PlayoutCart::timingText(cart.totalLength);
    case Column::Category:
      // A category without text shows its number, such as "12", but number 0 shows nothing.
      return cart.categoryInfo.isEmpty() && cart.categoryNumber != 0 ? QString::number(cart.categoryNumber)
                                                                     : cart.categoryInfo;
  }
  return {};
}

QStringList AudioBrowserModel::details() const {
  const PlayoutCartPtr cart = currentCart();
  if (!cart) return {};
  QStringList lines;
  auto add = [&lines](const QString& name, const QString& value) {
    if (!value.isEmpty()) lines << name + QStringLiteral(": ") + value;
  };
  add(QStringLiteral("Cart"), cart->number);
  add(QStringLiteral("Title"), cart->itemTitle);
  QStringList artists;
  // Empty names are skipped: "A", "" and "B" become "A & B", where cellText() shows just the first
  // entry.
  for (const QString& a : cart->artistName)
    if (!a.isEmpty()) artists << a;
  add(QStringLiteral("Artist"), artists.join(QStringLiteral(" & ")));
  add(QStringLiteral("Reference"), cart->libraryReference);
  add(QStringLiteral("Type"), cart->itemDescription(1));
  add(QStringLiteral("Length"), PlayoutCart::timingText(cart->totalLength));
  add(QStringLiteral("Category"), cellText(*cart, Column::Category));
  add(QStringLiteral("Notes"), cart->studioNotes);
  return lines;
}

QString AudioBrowserModel::settingsKey(const QString& application, const QString& section) {
  return QStringLiteral("Software\\Kestrune\\") + application + QLatin1Char('\\') + section;
}

bool AudioBrowserModel::saveSettings(const QString& application, const QString& section) const {
  using namespace RegistryTools;
  const QString key = settingsKey(application, section);
  WriteGroup group;  // all three or none
  WriteLong(HKEY_CURRENT_USER, key, QStringLiteral("ViewMode"), viewMode_, kViewCompact);
  WriteString(HKEY_CURRENT_USER, key, QStringLiteral("SearchText"), searchText_);
  // Empty when no cart is selected, which then replaces a reference saved earlier.
  WriteString(HKEY_CURRENT_USER, key, QStringLiteral("HDReference"), currentReference());
  return group.commit();
}

}  // namespace kestrune
