/*
 * Makes a cart readable by property name and as XML, driven by tables. propertyId resolves a name
 * to a number whose range tells the source: stored field, timing or derived value; propertyById
 * then reads from that source. xml walks the same stored-field table and adds the computed
 * lengths, the pictures and the audio format. The tables and indexes are built on first use and
 * shared between carts, so they hold accessors and no cart data.
 */
#include "playout/PlayoutCart.h"

#include <QFileInfo>
#include <cmath>

#include "playout/PlayoutCartFields.h"
#include "playout/PlayoutItem.h"

namespace kestrune {

namespace playoutfields {

using CF = Field<PlayoutCart>;

// The accessor returns an untyped pointer that the readers cast by kind alone, so kind must match
// the member's type: Kind::F32 on a qint32 member would compile and then read wrong bits. The 0
// marks a single value, whose index is ignored.
#define KS_CART_FIELD(name, kind, member)                                 \
  CF {                                                                    \
    name, kind, 0, [](PlayoutCart& c, int) -> void* { return &c.member; } \
  }
// A list row serves count values under one name; i counts from 0 and isn't checked here, so
// callers must keep it below count.
#define KS_CART_LIST(name, kind, count, member)                                                         \
  CF {                                                                                                  \
    name, kind, count, [](PlayoutCart& c, int i) -> void* { return &c.member[static_cast<size_t>(i)]; } \
  }

const std::vector<CF>& cartFields() {
  // A row's place is its property number, so a row put in the middle shifts the numbers after it.
  // The table has 46 rows and must not pass 64, where the timing numbers begin.
  static const std::vector<CF> fields = {
      KS_CART_FIELD("Number", Kind::Str, number),
      KS_CART_FIELD("LibraryReference", Kind::Str, libraryReference),
      KS_CART_FIELD("ItemType", Kind::I32, itemType),
      KS_CART_FIELD("ItemTitle", Kind::Str, itemTitle),
      KS_CART_LIST("ArtistName", Kind::Str, PlayoutCart::kArtists, artistName),
      KS_CART_FIELD("AudioLength", Kind::F32, audioLength),
      KS_CART_FIELD("IntroStart", Kind::F32, introStart),
      KS_CART_FIELD("IntroMid", Kind::F32, introMid),
      KS_CART_FIELD("IntroEnd", Kind::F32, introEnd),
      KS_CART_FIELD("HookStart", Kind::F32, hookStart),
      KS_CART_FIELD("HookEnd", Kind::F32, hookEnd),
      KS_CART_FIELD("LoopStart", Kind::F32, loopStart),
      KS_CART_FIELD("LoopEnd", Kind::F32, loopEnd),
      KS_CART_FIELD("LoopNumberLoops", Kind::I32, loopNumberLoops),
      KS_CART_FIELD("LoopPlayToEnd", Kind::Bool, loopPlayToEnd),
      KS_CART_FIELD("Extro", Kind::F32, extro),
      KS_CART_FIELD("TotalLength", Kind::F32, totalLength),
      KS_CART_FIELD("ContentTypeNumber", Kind::I32, contentTypeNumber),
      KS_CART_FIELD("ContentTypeInfo", Kind::Str, contentTypeInfo),
      KS_CART_FIELD("CategoryNumber", Kind::I32, categoryNumber),
      KS_CART_FIELD("CategoryInfo", Kind::Str, categoryInfo),
      KS_CART_FIELD("EndType", Kind::I32, endType),
      KS_CART_FIELD("TextColour", Kind::I32, textColour),
      KS_CART_FIELD("BackColour", Kind::I32, backColour),
      KS_CART_FIELD("URL", Kind::Str, url),
      KS_CART_LIST("CustomField", Kind::Str, PlayoutCart::kCustomFields, customField),
      KS_CART_FIELD("LastModified", Kind::DateTime, lastModified),
      KS_CART_FIELD("OnlineStoreReference", Kind::Str, onlineStoreReference),
      KS_CART_FIELD("KillDate", Kind::Date, killDate),
      KS_CART_FIELD("AudioFileName", Kind::Str, audioFileName),
      KS_CART_FIELD("AudioFileType", Kind::Str, audioFileType),
      KS_CART_FIELD("ISRC", Kind::Str, isrc),
      KS_CART_FIELD("ProductTitle", Kind::Str, productTitle),
      KS_CART_FIELD("MusicTitle", Kind::Str, musicTitle),
      KS_CART_FIELD("RecordLabel", Kind::Str, recordLabel),
      KS_CART_FIELD("RecordNumber", Kind::Str, recordNumber),
      KS_CART_FIELD("Composer", Kind::Str, composer),
      KS_CART_FIELD("Performer", Kind::Str, performer),
      KS_CART_FIELD("Publisher", Kind::Str, publisher),
      KS_CART_FIELD("CopyrightCode", Kind::Str, copyrightCode),
      KS_CART_FIELD("CopyrightTotalDuration", Kind::F32, copyrightTotalDuration),
      KS_CART_FIELD("CopyrightMusicDuration", Kind::F32, copyrightMusicDuration),
      KS_CART_FIELD("StudioNotes", Kind::Str, studioNotes),
      KS_CART_FIELD("DABNotes", Kind::Str, dabNotes),
      KS_CART_FIELD("WebNotes", Kind::Str, webNotes),
      KS_CART_FIELD("ContentStamp", Kind::Str, contentStamp),
  };
  return fields;
}

#undef KS_CART_FIELD
#undef KS_CART_LIST

const KeyIndex& cartFieldIndex() {
  static const playoutfields::KeyIndex index = [] {
    playoutfields::KeyIndex k;
    const auto& f = cartFields();
    for (size_t i = 0; i < f.size(); ++i) k.add(QString::fromLatin1(f[i].name), static_cast<int>(i));
    return k;
  }();
  return index;
}

}  // namespace playoutfields

namespace {

using playoutfields::cartFieldIndex;
using playoutfields::cartFields;

// The timing values that also have a "String" and an "MS" form; each is read with index 1.
struct Timing {
  const char* name;
  // A function rather than a member pointer, since IntroLength and HookLength are computed on each
  // read.
  float (*get)(const PlayoutCart&);
};

const std::vector<Timing>& timings() {
  static const std::vector<Timing> t = {
      {"AudioLength", [](const PlayoutCart& c) { return c.audioLength; }},
      {"IntroStart", [](const PlayoutCart& c) { return c.introStart; }},
      {"IntroMid", [](const PlayoutCart& c) { return c.introMid; }},
      {"IntroEnd", [](const PlayoutCart& c) { return c.introEnd; }},
      {"IntroLength", [](const PlayoutCart& c) { return c.introLength(); }},
      {"HookStart", [](const PlayoutCart& c) { return c.hookStart; }},
      {"HookEnd", [](const PlayoutCart& c) { return c.hookEnd; }},
      {"HookLength", [](const PlayoutCart& c) { return c.hookLength(); }},
      {"LoopStart", [](const PlayoutCart& c) { return c.loopStart; }},
      {"LoopEnd", [](const PlayoutCart& c) { return c.loopEnd; }},
      {"Extro", [](const PlayoutCart& c) { return c.extro; }},
      {"TotalLength", [](const PlayoutCart& c) { return c.totalLength; }},
  };
  return t;
}

// The order is fixed by timingIndex, which packs row and form into one number as row * 3 + form.
enum class TimingForm { Value, String, MS };

const playoutfields::KeyIndex& timingIndex() {
  static const playoutfields::KeyIndex index = [] {
    playoutfields::KeyIndex k;
    const auto& t = timings();
    for (size_t i = 0; i < t.size(); ++i) {
      const QString n = QString::fromLatin1(t[i].name);
      // IntroLength is row 4, so IntroLengthMS gets 4 * 3 + 2 = 14; propertyById undoes this with
      // 14 / 3 = 4 and 14 % 3 = 2. The numbers 64 to 127 leave room for 21 timing rows.
      k.add(n, static_cast<int>(i) * 3 + 0);
      k.add(n + QStringLiteral("String"), static_cast<int>(i) * 3 + 1);
      k.add(n + QStringLiteral("MS"), static_cast<int>(i) * 3 + 2);
    }
    return k;
  }();
  return index;
}

}  // namespace

// Pictures count from 1, so picture 1 is list entry 0; the range test comes first because
// QStringList::at needs a valid index.
QString PlayoutCart::pictureFileName(int index) const {
  if (index < 1 || index > pictureFileNames.size()) return {};
  return pictureFileNames.at(index - 1);
}

bool PlayoutCart::audioFileExists() const { return !audioFileName.isEmpty() && QFileInfo(audioFileName).isFile(); }

QString PlayoutCart::itemDescription(int style) const { return PlayoutItem::typeDescription(itemType, style); }

QString PlayoutCart::timingText(float seconds) {
  // Written as a negated test so that NaN, for which seconds >= 0 is false, is turned away along
  // with negative values.
  if (!(seconds >= 0) || !std::isfinite(seconds)) return {};
  // Rounding to tenths comes before the split so that a carry reaches the minutes: 59.96 becomes
  // 600 tenths and reads "1:00.0", not "0:60.0". 3725.4 gives 37254 tenths and reads "1:02:05.4".
  const qint64 tenths = std::llround(static_cast<double>(seconds) * 10.0);
  const qint64 totalSeconds = tenths / 10;
  const qint64 h = totalSeconds / 3600;
  const qint64 m = (totalSeconds / 60) % 60;
  const qint64 s = totalSeconds % 60;
  const QString rest = QStringLiteral("%1.%2").arg(s, 2, 10, QLatin1Char('0')).arg(tenths % 10);
  if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(rest);
  return QStringLiteral("%1:%2").arg(m).arg(rest);
}

QDomDocument PlayoutCart::xml() const {
  QDomDocument doc;
  QDomElement root = doc.createElement(QStringLiteral("Cart"));
  root.setAttribute(QStringLiteral("Number"), number);
  doc.appendChild(root);
  playoutfields::appendStored(cartFields(), *this, doc, root);
  // toText takes an address, so the computed lengths need variables of their own.
  const float intro = introLength();
  const float hook = hookLength();
  playoutfields::appendElement(doc, root, QStringLiteral("IntroLength"),
                               playoutfields::toText(playoutfields::Kind::F32, &intro));
  playoutfields::appendElement(doc, root, QStringLiteral("HookLength"),
                               playoutfields::toText(playoutfields::Kind::F32, &hook));
  QDomElement pictures = playoutfields::appendElement(doc, root, QStringLiteral("Pictures"), {});
  for (const QString& p : pictureFileNames) playoutfields::appendElement(doc, pictures, QStringLiteral("Picture"), p);
  playoutfields::appendElement(doc, root, QStringLiteral("AudioFormat"),
                               audioFormat ? audioFormat->description : QString());
  return doc;
}

namespace {

// The properties that are neither stored fields nor timings, numbered from kFirstDerivedProperty.
enum Derived {
  kXML,
  kNumberPictures,
  kPictureFileName,
  kAudioFileExists,
  kAudioFormat,
  kItemDescription,
  kEndTypeDescription,
  kLastModifiedDate,
  kLastModifiedTime,
  kDerivedCount
};

// Must keep the order of Derived, as propertyId uses the position as the enum value. kDerivedCount
// fixes the array size, so a forgotten name leaves a null entry at the end rather than a compile
// error.
const char16_t* const kDerivedNames[kDerivedCount] = {
    u"XML",
    u"NumberPictures",
    u"PictureFileName",
    u"AudioFileExists",
    u"AudioFormat",
    u"ItemDescription",
    u"EndTypeDescription",
    u"LastModifiedDate",
    u"LastModifiedTime",
};

}  // namespace

// Ignores the case of ASCII letters. AudioLength is in both tables and gives 64, its timing
// number, not its stored row 5; KillDate gives its row, 28, and NumberPictures gives 128 + 1 =
// 129.
int PlayoutCart::propertyId(QStringView name) {
  // The timings come first: some of them are stored fields too, and their reading wins.
  const int t = timingIndex().find(name);
  if (t >= 0) return kFirstTimingProperty + t;
  const int stored = cartFieldIndex().find(name);
  if (stored >= 0) return stored;
  for (int k = 0; k < kDerivedCount; ++k)
    if (name.compare(QStringView(kDerivedNames[k]), Qt::CaseInsensitive) == 0) return kFirstDerivedProperty + k;
  return -1;
}

QVariant PlayoutCart::property(const QString& name, const QVariantList& args, bool* found) const {
  return propertyById(propertyId(name), args, found);
}

// Picks the reader by the range of id and reports through found whether number and arguments were
// accepted. An unknown name arrives as -1, falls through to the last branch and ends in its
// default case, so found becomes false and the result is an invalid QVariant.
QVariant PlayoutCart::propertyById(int id, const QVariantList& args, bool* found) const {
  bool ok = true;
  QVariant v;
  int style = 1;
  int pos = 1;
  if (id >= 0 && id < kFirstTimingProperty) {
    ok = playoutfields::readStoredAt(cartFields(), id, *this, args, &v);
  } else if (id >= kFirstTimingProperty && id < kFirstDerivedProperty) {
    const int t = id - kFirstTimingProperty;
    // Timings are read with index 1 (the one set of markers a cart has).
    if (!playoutfields::positionArg(args, 1, 1, &pos) || static_cast<size_t>(t / 3) >= timings().size()) {
      ok = false;
    } else {
      const float secs = timings()[static_cast<size_t>(t / 3)].get(*this);
      switch (static_cast<TimingForm>(t % 3)) {
        case TimingForm::Value:
          v = secs;
          break;
        case TimingForm::String:
          v = timingText(secs);
          break;
        case TimingForm::MS:
          v = secs * 1000.0f;
          break;
      }
    }
  } else {
    switch (id - kFirstDerivedProperty) {
      case kXML:
        ok = args.isEmpty() || playoutfields::numberArg(args, 0, &style);
        if (ok) v = QVariant::fromValue(xml());
        break;
      case kNumberPictures:
        ok = args.isEmpty();
        v = numberPictures();
        break;
      case kPictureFileName:
        // With no pictures the upper limit is still 1, so index 1 is accepted and gives an empty
        // name instead of a failed read.
        ok = playoutfields::positionArg(args, std::max(1, numberPictures()), 1, &pos);
        if (ok) v = pictureFileName(pos);
        break;
      case kAudioFileExists:
        ok = args.isEmpty();
        v = audioFileExists();
        break;
      case kAudioFormat:
        ok = args.isEmpty();
        v = audioFormat ? audioFormat->description : QString();
        break;
      case kItemDescription:
        ok = playoutfields::numberArg(args, 1, &style);
        v = itemDescription(style);
        break;
      case kEndTypeDescription:
        ok = playoutfields::numberArg(args, 1, &style);
        v = PlayoutItem::endTypeDescription(endType, style);
        break;
      case kLastModifiedDate:
        ok = args.isEmpty();
        // Date and time are taken after the change to local time, so 23:30 UTC reads as 01:30 on
        // the next day where local time is two hours ahead.
        v = lastModified.isValid() ? QVariant(lastModified.toLocalTime().date()) : QVariant(QDate());
        break;
      case kLastModifiedTime:
        ok = args.isEmpty();
        v = lastModified.isValid() ? QVariant(lastModified.toLocalTime().time()) : QVariant(QString());
        break;
      default:
        ok = false;
    }
  }
  if (found) *found = ok;
  // Several cases fill v before their arguments are judged, so v must be dropped here when ok is
  // false.
  return ok ? v : QVariant();
}

}  // namespace kestrune
