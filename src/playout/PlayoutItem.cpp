/*
 * Gives a playout item its readable properties, its XML form and the texts derived from its
 * values. One table describes the stored fields, and both property reading and XML output walk it,
 * so a field added there appears in both. Names are resolved to numbers first: table positions for
 * stored fields, and numbers from kFirstDerivedProperty upwards for values computed on request.
 * Reading by number then either fetches the storage through the table or calls the matching
 * method. The table and its indexes are built once, on first use, and not changed afterwards.
 */
#include "playout/PlayoutItem.h"

#include <cfenv>
#include <cmath>

#include "playout/PlayoutItemFields.h"

namespace kestrune {

namespace playoutfields {

using IF = Field<PlayoutItem>;

// The accessor returns an untyped address, so the compiler cannot check the kind against the
// member. A kind that does not match the member's real type would make readers interpret the
// memory wrongly.
#define KS_ITEM_FIELD(name, kind, member)                                 \
  IF {                                                                    \
    name, kind, 0, [](PlayoutItem& x, int) -> void* { return &x.member; } \
  }
// The index is 0-based and not checked here; callers keep it within 0 to count - 1. The count must
// therefore equal the length of the member array.
#define KS_ITEM_LIST(name, kind, count, member)                                                         \
  IF {                                                                                                  \
    name, kind, count, [](PlayoutItem& x, int i) -> void* { return &x.member[static_cast<size_t>(i)]; } \
  }

// A field's position in this table is its property number, so inserting or moving an entry
// renumbers the ones after it. The table must stay shorter than kFirstDerivedProperty (64), or
// stored and derived numbers would overlap. The cart is a pointer rather than a stored value and
// is handled apart.
const std::vector<IF>& itemFields() {
  static const std::vector<IF> fields = {
      KS_ITEM_FIELD("ItemType", Kind::I32, itemType),
      KS_ITEM_FIELD("Reference", Kind::Str, reference),
      KS_ITEM_FIELD("ReferenceDateTime", Kind::DateTime, referenceDateTime),
      KS_ITEM_FIELD("ItemTitle", Kind::Str, itemTitle),
      KS_ITEM_FIELD("ItemTitleNumber", Kind::I32, itemTitleNumber),
      KS_ITEM_LIST("ArtistName", Kind::Str, PlayoutItem::kArtists, artistName),
      KS_ITEM_LIST("ArtistNumber", Kind::I32, PlayoutItem::kArtists, artistNumber),
      KS_ITEM_FIELD("ItemNumber", Kind::I32, itemNumber),
      KS_ITEM_FIELD("ItemDate", Kind::Date, itemDate),
      KS_ITEM_FIELD("EstimatedStartDateTime", Kind::DateTime, estimatedStartDateTime),
      KS_ITEM_FIELD("EstimatedEndDateTime", Kind::DateTime, estimatedEndDateTime),
      KS_ITEM_FIELD("EstimatedLength", Kind::F32, estimatedLength),
      KS_ITEM_FIELD("ScheduledLength", Kind::F32, scheduledLength),
      KS_ITEM_FIELD("ScheduledCategory", Kind::I16, scheduledCategory),
      KS_ITEM_FIELD("ScheduledType", Kind::I16, scheduledType),
      KS_ITEM_FIELD("ScheduledGender", Kind::I16, scheduledGender),
      KS_ITEM_FIELD("ScheduledEra", Kind::I16, scheduledEra),
      KS_ITEM_FIELD("ScheduledYear", Kind::I16, scheduledYear),
      KS_ITEM_LIST("ScheduledCharacteristic", Kind::I16, PlayoutItem::kCharacteristics, scheduledCharacteristic),
      KS_ITEM_LIST("ScheduledCharacteristicEnd", Kind::I16, PlayoutItem::kCharacteristics, scheduledCharacteristicEnd),
      KS_ITEM_FIELD("ActualEndType", Kind::I32, actualEndType),
      KS_ITEM_FIELD("ScheduledEndType", Kind::I32, scheduledEndType),
      KS_ITEM_FIELD("PictureFilename", Kind::Str, pictureFilename),
      KS_ITEM_FIELD("OlvSchedulerReference", Kind::Str, olvSchedulerReference),
      KS_ITEM_FIELD("ExtSchedulerReference", Kind::Str, extSchedulerReference),
      KS_ITEM_FIELD("CartNumber", Kind::Str, cartNumber),
      KS_ITEM_FIELD("Notes", Kind::Str, notes),
      KS_ITEM_FIELD("TimeStamp", Kind::DateTime, timeStamp),
  };
  return fields;
}

#undef KS_ITEM_FIELD
#undef KS_ITEM_LIST

// Holds one key per field without a position suffix: "ArtistName" is found here, "ArtistName_2" is
// not. A position comes in as an argument instead.
const KeyIndex& itemFieldIndex() {
  static const KeyIndex index = [] {
    KeyIndex k;
    const auto& f = itemFields();
    for (size_t i = 0; i < f.size(); ++i) k.add(QString::fromLatin1(f[i].name), static_cast<int>(i));
    return k;
  }();
  return index;
}

// Holds one key per position and packs field and position into one number. ArtistName is field 5,
// so "ArtistName_2" (p = 1) is stored as 5 * 64 + 1 = 321; dividing by 64 gives back 5, with
// remainder 1. This works only while no field has more than 64 positions. Each position also
// counts against the slot limit of KeyIndex.
const KeyIndex& itemTextKeyIndex() {
  static const KeyIndex index = [] {
    KeyIndex k;
    const auto& f = itemFields();
    for (size_t i = 0; i < f.size(); ++i) {
      const int n = f[i].count == 0 ? 1 : f[i].count;
      for (int p = 0; p < n; ++p) k.add(positionName(f[i].name, f[i].count, p), static_cast<int>(i) * 64 + p);
    }
    return k;
  }();
  return index;
}

}  // namespace playoutfields

namespace {

struct TypeName {
  qint32 code;
  const char* name;
  const char* word;
};

QString describe(const TypeName* table, size_t n, qint32 code, int style, const char* unknown,
                 const char* unknownWord) {
  // Handled before the search, so a code missing from the table still gives its number: 99 reads
  // "99" in style 3, but the unknown name in style 1.
  if (style == 3) return QString::number(code);
  for (size_t i = 0; i < n; ++i) {
    if (table[i].code == code) return QString::fromLatin1(style == 2 ? table[i].word : table[i].name);
  }
  return QString::fromLatin1(style == 2 ? unknownWord : unknown);
}

// An invalid time still gives the element, just without text, so the caller gets a document with a
// root in either case.
QDomDocument dateTimeNode(const char* element, const QDateTime& dt, bool utc) {
  QDomDocument doc;
  QString text;
  if (dt.isValid()) {
    if (utc) {
      text = dt.toUTC().toString(Qt::ISODate);
    } else {
      const QDateTime local = dt.toLocalTime();
      // Qt writes no offset for a time in plain local form. Converting it to a fixed offset makes
      // the text carry one, such as "+02:00", so that it names an exact moment.
      text = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    }
  }
  QDomElement e = doc.createElement(QString::fromLatin1(element));
  if (!text.isEmpty()) e.appendChild(doc.createTextNode(text));
  doc.appendChild(e);
  return doc;
}

QString utcText(const QDateTime& dt) {
  // An invalid time must give an empty text, not a lone "Z".
  return dt.isValid() ? dt.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")) + QLatin1Char('Z') : QString();
}

}  // namespace

QString PlayoutItem::typeDescription(qint32 type, int style) {
  // The older codes share their texts with the current ones: 3 and 13 both read "Jingle". A
  // description therefore cannot be turned back into a code; only style 3 keeps them apart.
  static const TypeName table[] = {
      {itemtype::kEmpty, "Empty", "EMPTY"},
      {itemtype::kCart, "Cart", "CART"},
      {itemtype::kJingle, "Jingle", "JINGLE"},
      {itemtype::kAdvert, "Advert", "ADVERT"},
      {itemtype::kSong, "Song", "SONG"},
      {itemtype::kVoice, "Voice Link", "VOICE"},
      {itemtype::kNewsStory, "News Story", "NEWSSTORY"},
      {itemtype::kNewsAudio, "News Audio", "NEWSAUDIO"},
      {itemtype::kLegacyCart, "Cart", "CART"},
      {itemtype::kLegacyJingle, "Jingle", "JINGLE"},
      {itemtype::kLegacyAdvert, "Advert", "ADVERT"},
  };
  return describe(table, std::size(table), type, style, "Unknown", "UNKNOWN");
}

QString PlayoutItem::endTypeDescription(qint32 endType, int style) {
  static const TypeName table[] = {
      {0, "Stop", "STOP"}, {1, "Segue", "SEGUE"}, {2, "Fade", "FADE"}, {3, "Cold", "COLD"}, {4, "Continue", "CONTINUE"},
  };
  return describe(table, std::size(table), endType, style, "Unknown", "UNKNOWN");
}

TimeStamp PlayoutItem::timeStampRecord() const {
  // The record counts in local time while the item stores UTC, so both directions convert. An
  // all-zero record stands for "no stamp" both ways.
  return timeStamp.isValid() ? DateTimeTools::DateToTimeStamp(timeStamp.toLocalTime()) : TimeStamp{};
}

void PlayoutItem::setTimeStampRecord(const TimeStamp& stamp) {
  timeStamp = stamp.isZero() ? QDateTime() : DateTimeTools::TimeStampToDate(stamp).toUTC();
}

QString PlayoutItem::artist(int position) const {
  // Positions count from 1, so artist(1) reads element 0, and 0 or 4 gives an empty text.
  if (position < 1 || position > kArtists) return {};
  return artistName[static_cast<size_t>(position - 1)];
}

QString PlayoutItem::artistNames(const QString& separator) const {
  QString out;
  // Empty names take no separator with them: "A", "" and "B" give "A & B".
  appendArtistNames(out, separator);
  return out;
}

qint32 PlayoutItem::durationSecs() const {
  const double d = static_cast<double>(scheduledLength);
  // NaN and infinities have no whole-number value and would make the cast below undefined, so they
  // count as 0.
  if (!std::isfinite(d)) return 0;
  const int saved = std::fegetround();
  // nearbyint follows the thread's current rounding mode, so the mode is set for this one call and
  // then put back. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  std::fesetround(FE_TONEAREST);
  double r = std::nearbyint(d);
  std::fesetround(saved);
  // Casting a double outside the qint32 range is undefined, so the value is limited first. A
  // double holds both limits exactly.
  r = std::clamp(r, -2147483648.0, 2147483647.0);
  return static_cast<qint32>(r);
}

QString PlayoutItem::estimatedStartDateTimeUTC() const { return utcText(estimatedStartDateTime); }
QString PlayoutItem::estimatedEndDateTimeUTC() const { return utcText(estimatedEndDateTime); }

// The options argument has no effect on the result.
QDomDocument PlayoutItem::xml(int options) const {
  QDomDocument doc;
  QDomElement root = doc.createElement(QStringLiteral("Item"));
  // The reference appears twice, as this attribute and as a child element, because it is also in
  // the field table.
  root.setAttribute(QStringLiteral("Reference"), reference);
  doc.appendChild(root);
  playoutfields::appendStored(playoutfields::itemFields(), *this, doc, root);
  playoutfields::appendElement(doc, root, QStringLiteral("ItemTypeDescription"), itemTypeDescription(1));
  // The cart's element belongs to another document, so it is imported as a deep copy before it is
  // appended. An item without a cart has no such child.
  if (cart) root.appendChild(doc.importNode(cart->xml().documentElement(), true));
  return doc;
}

namespace {

// The properties that are not stored fields, numbered from kFirstDerivedProperty in this order.
enum Derived {
  // The order must match kDerivedNames entry by entry, since the name's position there is the
  // number switched on in propertyById. This first one gets property number 64.
  kItemReference,
  kArtistNames,
  kItemTypeDescription,
  kActualEndTypeDescription,
  kScheduledEndTypeDescription,
  kEstimatedStartDateTimeUTC,
  kEstimatedEndDateTimeUTC,
  kEstimatedStartDateTimeXML,
  kEstimatedEndDateTimeXML,
  kEstimatedStartDateTimeGMTXML,
  kEstimatedEndDateTimeGMTXML,
  kDurationSecs,
  kEstimatedLengthString,
  kEstimatedLengthMS,
  kScheduledLengthString,
  kScheduledLengthMS,
  kCart,
  kXML,
  // Sizes the name array and ends the search in propertyId, so it must stay last.
  kDerivedCount
};

// A surplus name does not compile, but a missing one leaves a null at the end, and a swapped pair
// makes two properties answer for each other.
const char16_t* const kDerivedNames[kDerivedCount] = {
    u"ItemReference",
    u"ArtistNames",
    u"ItemTypeDescription",
    u"ActualEndTypeDescription",
    u"ScheduledEndTypeDescription",
    u"EstimatedStartDateTimeUTC",
    u"EstimatedEndDateTimeUTC",
    u"EstimatedStartDateTimeXML",
    u"EstimatedEndDateTimeXML",
    u"EstimatedStartDateTimeGMTXML",
    u"EstimatedEndDateTimeGMTXML",
    u"DurationSecs",
    u"EstimatedLengthString",
    u"EstimatedLengthMS",
    u"ScheduledLengthString",
    u"ScheduledLengthMS",
    u"Cart",
    u"XML",
};

}  // namespace

int PlayoutItem::propertyId(QStringView name) {
  // Stored fields are tried first, so they win if a derived property had the same name. Case does
  // not matter: "itemtitle" gives 3, its table position, and "durationsecs" gives 64 + 11 = 75.
  const int stored = playoutfields::itemFieldIndex().find(name);
  if (stored >= 0) return stored;
  for (int k = 0; k < kDerivedCount; ++k)
    if (name.compare(QStringView(kDerivedNames[k]), Qt::CaseInsensitive) == 0) return kFirstDerivedProperty + k;
  return -1;
}

QVariant PlayoutItem::property(const QString& name, const QVariantList& args, bool* found) const {
  // An unknown name passes on as -1, which ends in the default branch below and is reported as not
  // found.
  return propertyById(propertyId(name), args, found);
}

QVariant PlayoutItem::propertyById(int id, const QVariantList& args, bool* found) const {
  using namespace playoutfields;
  bool ok = true;
  QVariant v;
  int style = 1;
  if (id >= 0 && id < kFirstDerivedProperty) {
    // Numbers between the end of the table and 63 also come here and are refused by the bounds
    // check in readStoredAt. For a field with positions, an argument of 2 reads element 1, and no
    // argument reads the first.
    ok = readStoredAt(itemFields(), id, *this, args, &v);
  } else {
    // In most branches the value is computed even if the arguments do not fit; the check at the
    // end then drops it. A negative number matches no case.
    switch (id - kFirstDerivedProperty) {
      case kItemReference:
        ok = args.isEmpty();
        v = reference;
        break;
      case kArtistNames:
        // The one optional argument is the separator, taken as text whatever its type.
        ok = args.size() <= 1;
        v = args.isEmpty() ? artistNames() : artistNames(args.first().toString());
        break;
      case kItemTypeDescription:
        // Without an argument the style is 1, the plain name. An argument that is no number makes
        // the property fail instead of falling back to that.
        ok = numberArg(args, 1, &style);
        v = itemTypeDescription(style);
        break;
      case kActualEndTypeDescription:
        ok = numberArg(args, 1, &style);
        v = endTypeDescription(actualEndType, style);
        break;
      case kScheduledEndTypeDescription:
        ok = numberArg(args, 1, &style);
        v = endTypeDescription(scheduledEndType, style);
        break;
      case kEstimatedStartDateTimeUTC:
        ok = args.isEmpty();
        v = estimatedStartDateTimeUTC();
        break;
      case kEstimatedEndDateTimeUTC:
        ok = args.isEmpty();
        v = estimatedEndDateTimeUTC();
        break;
      case kEstimatedStartDateTimeXML:
        ok = args.isEmpty();
        // QDomDocument has no QVariant constructor of its own, so it is wrapped as a custom type,
        // and callers must unwrap it with value<QDomDocument>().
        v = QVariant::fromValue(dateTimeNode("EstimatedStartDateTime", estimatedStartDateTime, false));
        break;
      case kEstimatedEndDateTimeXML:
        ok = args.isEmpty();
        v = QVariant::fromValue(dateTimeNode("EstimatedEndDateTime", estimatedEndDateTime, false));
        break;
      case kEstimatedStartDateTimeGMTXML:
        ok = args.isEmpty();
        v = QVariant::fromValue(dateTimeNode("EstimatedStartDateTimeGMT", estimatedStartDateTime, true));
        break;
      case kEstimatedEndDateTimeGMTXML:
        ok = args.isEmpty();
        v = QVariant::fromValue(dateTimeNode("EstimatedEndDateTimeGMT", estimatedEndDateTime, true));
        break;
      case kDurationSecs:
        ok = args.isEmpty();
        v = durationSecs();
        break;
      case kEstimatedLengthString:
        ok = args.isEmpty();
        v = PlayoutCart::timingText(estimatedLength);
        break;
      case kEstimatedLengthMS:
        ok = args.isEmpty();
        // Stays a float and is not rounded: 2.5 seconds give 2500, and fractions of a millisecond
        // can remain.
        v = estimatedLength * 1000.0f;
        break;
      case kScheduledLengthString:
        ok = args.isEmpty();
        v = PlayoutCart::timingText(scheduledLength);
        break;
      case kScheduledLengthMS:
        ok = args.isEmpty();
        v = scheduledLength * 1000.0f;
        break;
      case kCart:
        ok = args.isEmpty();
        v = QVariant::fromValue(cart);  // a null pointer when the item has no cart
        break;
      case kXML:
        ok = numberArg(args, 0, &style);
        // The style variable carries the options number here, with 0 as default. The document is
        // built only when the argument fits, which spares the work of a result that would be
        // dropped.
        if (ok) v = QVariant::fromValue(xml(style));
        break;
      default:
        ok = false;
    }
  }
  // The flag is optional. A caller that must tell a failed read from an empty value has to pass
  // it, since failure otherwise shows only as an invalid QVariant.
  if (found) *found = ok;
  return ok ? v : QVariant();
}

}  // namespace kestrune
