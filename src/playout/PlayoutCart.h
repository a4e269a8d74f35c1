#pragma once
// A cart of the playout system: one entry of the audio library (a song, an advert, a jingle...)
// with its titles, timings, pictures, copyright and notes. Carts come from the cart store
// (CartStore) and hang on now-playing items (PlayoutItem::cart).
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "playout/PlayoutObject.h"

namespace kestrune {

class PlayoutCart;
using PlayoutCartPtr = std::shared_ptr<PlayoutCart>;

// The audio format of a cart's audio file.
struct PlayoutAudioFormat {
  QString description;  // "MPEG Layer 3, 44100 Hz, 256 kbit/s, stereo"
  bool operator==(const PlayoutAudioFormat&) const = default;
};

class PlayoutCart : public PlayoutObject {
 public:
  static constexpr int kArtists = 3;
  static constexpr int kCustomFields = 3;

  static PlayoutCartPtr create() { return std::make_shared<PlayoutCart>(); }

  QString number;            // the cart number ("S1234"); case counts
  QString libraryReference;  // the audio library reference (the "HD reference")
  qint32 itemType = 2;       // the item type the cart plays as (PlayoutItem::ItemType codes)
  QString itemTitle;
  std::array<QString, kArtists> artistName;

  // Timings, in seconds from the start of the audio.
  float audioLength = 0;
  float introStart = 0;
  float introMid = 0;
  float introEnd = 0;
  float hookStart = 0;
  float hookEnd = 0;
  float loopStart = 0;
  float loopEnd = 0;
  qint32 loopNumberLoops = 0;
  bool loopPlayToEnd = false;
  float extro = 0;
  float totalLength = -1;  // below 0: the cart holds no audio

  qint32 contentTypeNumber = 0;
  QString contentTypeInfo;
  qint32 categoryNumber = 0;
  QString categoryInfo;
  qint32 endType = 0;  // PlayoutItem end-type codes
  qint32 textColour = 0;
  qint32 backColour = 0xFFFFFF;
  QString url;
  std::array<QString, kCustomFields> customField;
  QDateTime lastModified;
  QString onlineStoreReference;
  QDate killDate;
  QStringList pictureFileNames;  // full paths; the first is "the" picture
  QString audioFileName;         // full path
  QString audioFileType;         // "MP3", "WAV", ...
  std::optional<PlayoutAudioFormat> audioFormat;

  QString isrc;
  QString productTitle;
  QString musicTitle;
  QString recordLabel;
  QString recordNumber;
  QString composer;
  QString performer;
  QString publisher;
  QString copyrightCode;
  float copyrightTotalDuration = 0;
  float copyrightMusicDuration = 0;

  QString studioNotes;
  QString dabNotes;
  QString webNotes;

  QString contentStamp;  // changes whenever the cart's content changes

  // Derived values.
  float introLength() const { return introEnd > introStart ? introEnd - introStart : 0; }
  float hookLength() const { return hookEnd > hookStart ? hookEnd - hookStart : 0; }
  int numberPictures() const { return static_cast<int>(pictureFileNames.size()); }
  QString pictureFileName(int index = 1) const;  // "" when there is no such picture
  bool audioFileExists() const;
  QString itemDescription(int style = 1) const;  // the description of the cart's item type

  // The cart as XML: <Cart Number="..."> with one child element per property.
  QDomDocument xml() const;

  QVariant property(const QString& name, const QVariantList& args = {}, bool* found = nullptr) const override;

  // A property name resolved once to its number (-1 when no property has that name), then read by
  // number as often as needed: property(name, ...) is propertyById(propertyId(name), ...).
  // Numbers below kFirstTimingProperty are the stored fields in the order of their table.
  static constexpr int kFirstTimingProperty = 64;
  static constexpr int kFirstDerivedProperty = 128;
  static int propertyId(QStringView name);
  QVariant propertyById(int id, const QVariantList& args = {}, bool* found = nullptr) const;

  // The text form of a timing: "m:ss.t", "h:mm:ss.t" from an hour on; "" below 0.
  static QString timingText(float seconds);
};

}  // namespace kestrune
