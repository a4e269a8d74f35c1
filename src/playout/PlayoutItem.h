#pragma once
// A now-playing item of the playout system: what is on air, coming next or played before, with
// its schedule information and (usually) the cart it plays. Items pass by reference
// (PlayoutItemPtr): the same object may sit in several item slots.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <memory>

#include "common/DateTimeTools.h"
#include "playout/PlayoutCart.h"
#include "playout/PlayoutObject.h"

namespace kestrune {

class PlayoutItem;
using PlayoutItemPtr = std::shared_ptr<PlayoutItem>;

// Item type codes (PlayoutItem::itemType).
namespace itemtype {
constexpr qint32 kEmpty = 0;
constexpr qint32 kCart = 2;
constexpr qint32 kJingle = 3;  // jingle or link
constexpr qint32 kAdvert = 4;
constexpr qint32 kSong = 7;
constexpr qint32 kVoice = 9;
constexpr qint32 kNewsStory = 41;
constexpr qint32 kNewsAudio = 42;
// Older codes that still occur: 12 cart, 13 jingle, 14 advert.
constexpr qint32 kLegacyCart = 12;
constexpr qint32 kLegacyJingle = 13;
constexpr qint32 kLegacyAdvert = 14;
}  // namespace itemtype

class PlayoutItem : public PlayoutObject {
 public:
  static constexpr int kArtists = 3;
  static constexpr int kCharacteristics = 8;
  // The version written as AppVer by toText.
  static constexpr const char* kAppVersion = "4.0";

  // A new empty item (type 0).
  static PlayoutItemPtr create() { return std::make_shared<PlayoutItem>(); }
  // A copy of this item that shares its cart.
  PlayoutItemPtr clone() const { return std::make_shared<PlayoutItem>(*this); }

  qint32 itemType = itemtype::kEmpty;
  QString reference;            // the playout system's own reference of this log entry
  QDateTime referenceDateTime;  // the date and time the reference belongs to
  QString itemTitle;
  qint32 itemTitleNumber = 0;
  std::array<QString, kArtists> artistName;
  std::array<qint32, kArtists> artistNumber{};
  qint32 itemNumber = 0;  // position in the playout log
  QDate itemDate;
  QDateTime estimatedStartDateTime;
  QDateTime estimatedEndDateTime;
  float estimatedLength = 0;  // seconds
  float scheduledLength = 0;  // seconds
  qint16 scheduledCategory = 0;
  qint16 scheduledType = 0;
  qint16 scheduledGender = 0;
  qint16 scheduledEra = 0;
  qint16 scheduledYear = 0;
  std::array<qint16, kCharacteristics> scheduledCharacteristic{};
  std::array<qint16, kCharacteristics> scheduledCharacteristicEnd{};
  qint32 actualEndType = 0;
  qint32 scheduledEndType = 0;
  QString pictureFilename;
  QString olvSchedulerReference;
  QString extSchedulerReference;
  QString cartNumber;
  PlayoutCartPtr cart;  // none when the item has no cart
  QString notes;
  QDateTime timeStamp;  // when the playout system last touched the item (milliseconds kept)

  bool isEmpty() const { return itemType == itemtype::kEmpty; }
  // The time stamp as the program's 8-byte record (local day serial and seconds); all zeros when
  // the item has none. Setting a zero record removes the stamp.
  TimeStamp timeStampRecord() const;
  void setTimeStampRecord(const TimeStamp& stamp);
  QString title() const { return itemTitle; }
  // The artist of a position 1 to 3 ("" outside).
  QString artist(int position) const;
  // The artist names that are not empty, joined by the separator.
  QString artistNames(const QString& separator = QStringLiteral(" & ")) const;
  // ScheduledLength rounded to whole seconds (halves to the even neighbour).
  qint32 durationSecs() const;
  // The start and end as UTC texts, "yyyy-MM-ddThh:mm:ssZ" ("" when unknown).
  QString estimatedStartDateTimeUTC() const;
  QString estimatedEndDateTimeUTC() const;

  // Descriptions of the item type and end types. Style 1 (and any other): the name ("Song");
  // style 2: the upper-case code word ("SONG"); style 3: the code as a number ("7").
  QString itemTypeDescription(int style = 1) const { return typeDescription(itemType, style); }
  static QString typeDescription(qint32 type, int style = 1);
  static QString endTypeDescription(qint32 endType, int style = 1);

  // The item as XML: <Item Reference="..."> with one child element per property.
  QDomDocument xml(int options = 0) const;

  // The item text form: one line of blank-separated KEY="value" pairs, AppVer first, Reference
  // always present (docs/item-text-form.md).
  QString toText(int options = 0) const;
  // Fills the item from an item text: every property is reset first, then set from the keys the
  // text holds. Unknown keys are ignored; a value that cannot be read leaves the property at its
  // default. A cart number brings a cart that holds just that number and no audio, which the cart
  // store's cart replaces (LoadItemFromText).
  void fromText(const QString& text, int options = -1);

  QVariant property(const QString& name, const QVariantList& args = {}, bool* found = nullptr) const override;

  // A property name resolved once to its number (-1 when no property has that name), then read by
  // number as often as needed: property(name, ...) is propertyById(propertyId(name), ...).
  // Numbers below kFirstDerivedProperty are the stored fields in the order of their table.
  static constexpr int kFirstDerivedProperty = 64;
  static int propertyId(QStringView name);
  QVariant propertyById(int id, const QVariantList& args = {}, bool* found = nullptr) const;
  // artistNames() appended to `out` (a QString or anything with an append(QStringView)).
  template <class Out>
  void appendArtistNames(Out& out, QStringView separator = u" & ") const {
    bool first = true;
    for (const QString& a : artistName) {
      if (a.isEmpty()) continue;
      if (!first) out.append(separator);
      out.append(QStringView(a));
      first = false;
    }
  }
};

}  // namespace kestrune

Q_DECLARE_METATYPE(kestrune::PlayoutCartPtr)
Q_DECLARE_METATYPE(kestrune::PlayoutItemPtr)
