#include "console/ManualEntryModel.h"

#include "common/DateTimeTools.h"
#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "common/TextTools.h"
#include "playout/CartStore.h"
#include "playout/ItemText.h"

namespace kestrune {

namespace {

using TextTools::TrimBlanks;

// A typed value between double quotes on a command line. Besides the quote, "{", the comma and
// line breaks, "=" is written as an escape too: the line's reader finds a key wherever " KEY="
// stands, so a typed "x Fullname=y" must not supply a second value.
QString quoted(const QString& key, const QString& typed) {
  return QLatin1Char(' ') + key + QStringLiteral("=\"") + escapeItemTextValue(typed) + QLatin1Char('"');
}

// The first blank-separated word of a dragged text and its "Reference" value.
bool isLibraryItem(const QString& text, QString* reference) {
  int found = 0;
  if (GeneralTools::ExtractField(text, 1, QStringLiteral(" "), &found, true, true) !=
      QLatin1String(ManualEntryModel::kLibraryItemWord))
    return false;
  *reference = GetParameterValue(text, QStringLiteral("Reference"), QStringLiteral("="), false, QStringLiteral(" "));
  return true;
}

}  // namespace

const std::array<qint32, 7>& ManualEntryModel::itemTypes() {
  static const std::array<qint32, 7> types{itemtype::kSong,  itemtype::kJingle,    itemtype::kAdvert,   itemtype::kCart,
                                           itemtype::kVoice, itemtype::kNewsAudio, itemtype::kNewsStory};
  return types;
}

QString ManualEntryModel::itemTypeText(qint32 type) { return PlayoutItem::typeDescription(type, 2); }

QStringList ManualEntryModel::okLines() const {
  if (page == kPageShowInfo) return {presenterLine(), showLine()};
  QString command;
  switch (page) {
    case kPageComingUp:
      command = QStringLiteral("SET_COMINGSOON_ITEM ");
      break;
    case kPageNext:
      command = QStringLiteral("SET_NEXT_ITEM ");
      break;
    case kPageNow:
      command = QStringLiteral("SET_CURRENT_ITEM ");
      break;
    default:
      return {};
  }
  return {command + QLatin1Char(' ') + item()->toText(0)};
}

QString ManualEntryModel::presenterLine() const {
  return QStringLiteral("SET_PRESENTER ") + quoted(QStringLiteral("Presenter"), presenterReference) +
         quoted(QStringLiteral("Fullname"), presenterFullname);
}

QString ManualEntryModel::showLine() const {
  return QStringLiteral("SET_SHOW ") + quoted(QStringLiteral("Show"), showReference) +
         quoted(QStringLiteral("Title"), showTitle);
}

PlayoutItemPtr ManualEntryModel::item() const {
  PlayoutItemPtr item = PlayoutItem::create();
  item->itemType = itemType;
  item->setTimeStampRecord(DateTimeTools::GetTimeStamp(false));
  item->estimatedLength = 0;
  item->scheduledLength = 0;
  // A number above 0 is a cart number whether or not the store has its cart. The store's cart
  // numbers may also start with letters ("S1234"): such a text counts when the store has the cart.
  const QString number = TrimBlanks(cartNumber);
  PlayoutCartPtr cart = store && !number.isEmpty() ? store->lookup(number, CartStore::kByCartNumber) : nullptr;
  if (GeneralTools::Val(number) > 0 || cart) {
    item->cartNumber = number;
    item->cart = std::move(cart);
    if (item->cart) {
      const float length = static_cast<float>(GeneralTools::MaxDouble(0, item->cart->extro));
      item->estimatedLength = length;
      item->scheduledLength = length;
    }
  }
  if (const QString t = TrimBlanks(itemName); !t.isEmpty()) item->itemTitle = t;
  for (int i = 0; i < kArtists; ++i) {
    if (const QString a = TrimBlanks(artist[size_t(i)]); !a.isEmpty()) item->artistName[size_t(i)] = a;
  }
  if (const QString n = TrimBlanks(notes); !n.isEmpty()) item->notes = n;
  return item;
}

void ManualEntryModel::clear() {
  itemType = itemTypes()[0];
  itemName.clear();
  for (QString& a : artist) a.clear();
  notes.clear();
  cartNumber.clear();
  showReference.clear();
  showTitle.clear();
  presenterFullname.clear();
  presenterReference.clear();
}

bool ManualEntryModel::readCartsDetails() {
  if (TrimBlanks(cartNumber).isEmpty() || !store) return false;
  int status = 0;
  const PlayoutCartPtr cart = store->lookup(cartNumber, CartStore::kByCartNumber, &status);
  if (!cart) return false;
  itemName = TrimBlanks(cart->itemTitle);
  artist[0] = TrimBlanks(cart->artistName[0]);
  // A cart's notes for the studio are the item's notes.
  notes = cart->studioNotes;
  itemType = typeForCategory(cart->categoryNumber);
  return true;
}

qint32 ManualEntryModel::typeForCategory(qint32 category) const {
  if (category <= 0) return itemTypes()[0];
  if (category == 1) return itemtype::kSong;
  const CartLibrary* library = store ? store->Library() : nullptr;
  if (library && category == library->CategoryNumber(QLatin1String(kAdvertCategory), 0)) return itemtype::kAdvert;
  return itemtype::kJingle;
}

bool ManualEntryModel::isDroppable(const QString& text) {
  QString reference;
  return isLibraryItem(text, &reference) && GeneralTools::Val(reference) > 0;
}

bool ManualEntryModel::drop(const QString& text) {
  QString reference;
  if (!isLibraryItem(text, &reference) || reference.isEmpty() || !store) return false;
  int status = 0;
  const PlayoutCartPtr cart = store->lookup(reference, CartStore::kByLibraryReference, &status);
  if (!cart) return false;
  cartNumber = cart->number;
  return true;
}

bool ManualEntryModel::browsed(bool cancelled, const QString& reference) {
  if (cancelled) return false;
  const QString chosen = TrimBlanks(reference);
  if (chosen.isEmpty()) return false;
  // The browser knows carts by their library reference; the box holds cart numbers.
  const PlayoutCartPtr cart = store ? store->lookup(chosen, CartStore::kByLibraryReference) : nullptr;
  cartNumber = cart ? cart->number : chosen;
  return true;
}

}  // namespace kestrune
