#include "templates/ItemRoutines.h"

#include <cmath>

#include "playout/CartStore.h"

namespace kestrune {

qint32 LoadItemFromText(QObject* /*owner*/, const QString& itemText, PlayoutItemPtr& item) {
  if (!item) item = PlayoutItem::create();
  if (itemText.trimmed().isEmpty()) {
    item->fromText(QString());
    return kItemTextRead;
  }
  if (!itemText.contains(QLatin1String("AppVer="), Qt::CaseInsensitive)) return kItemTextNotAnItem;

  item->fromText(itemText, -1);

  CartStore* store = CartStore::current();
  PlayoutCartPtr found;
  if (!item->cartNumber.isEmpty() && store) found = store->lookup(item->cartNumber, CartStore::kByCartNumber);
  // The item's own cart stays unless it holds no audio: the stand-in that arrived with the text,
  // carrying only the number. With no cart in the store for that number the item has no cart, as
  // when the playout system knows no such cart; the number itself stays with the item.
  if (!item->cart || item->cart->totalLength < 0) item->cart = found;
  return kItemTextRead;
}

namespace {

bool sameNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// More than one second apart. A missing stamp stands for the zero date.
bool stampsDiffer(const QDateTime& a, const QDateTime& b) {
  static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
  const QDateTime& x = a.isValid() ? a : zero;
  const QDateTime& y = b.isValid() ? b : zero;
  return std::llabs(x.msecsTo(y)) > 1000;
}

}  // namespace

bool ItemsAreEqual(const PlayoutItemPtr& first, const PlayoutItemPtr& second, bool compareTimes) {
  if (!first || !second) return false;
  const PlayoutItem& a = *first;
  const PlayoutItem& b = *second;
  if (&a == &b) return true;
  if (a.itemType != b.itemType) return false;
  if (a.referenceDateTime != b.referenceDateTime) return false;
  if (!sameNoCase(a.itemTitle, b.itemTitle)) return false;
  if (a.itemTitleNumber != b.itemTitleNumber) return false;
  for (int i = 0; i < PlayoutItem::kArtists; ++i) {
    if (!sameNoCase(a.artistName[i], b.artistName[i])) return false;
    if (a.artistNumber[i] != b.artistNumber[i]) return false;
  }
  if (a.estimatedLength != b.estimatedLength || a.scheduledLength != b.scheduledLength) return false;
  if (a.cartNumber != b.cartNumber) return false;
  if (a.cart && b.cart && a.cart->contentStamp != b.cart->contentStamp) return false;
  // The remaining identifying fields: two references, then the log position and end types.
  if (a.reference != b.reference || a.olvSchedulerReference != b.olvSchedulerReference) return false;
  if (a.itemNumber != b.itemNumber || a.actualEndType != b.actualEndType || a.scheduledEndType != b.scheduledEndType)
    return false;
  if (a.scheduledCategory != b.scheduledCategory || a.scheduledType != b.scheduledType ||
      a.scheduledGender != b.scheduledGender || a.scheduledEra != b.scheduledEra || a.scheduledYear != b.scheduledYear)
    return false;
  if (a.scheduledCharacteristic != b.scheduledCharacteristic ||
      a.scheduledCharacteristicEnd != b.scheduledCharacteristicEnd)
    return false;
  if (compareTimes && stampsDiffer(a.timeStamp, b.timeStamp)) return false;
  if (a.notes != b.notes) return false;
  if (a.extSchedulerReference != b.extSchedulerReference || a.pictureFilename != b.pictureFilename) return false;
  return true;
}

}  // namespace kestrune
