/*
 * Polls a text file written by another system and turns each line into a playout item through six
 * configurable field definitions. The definitions live in one program-wide array, must be created
 * elsewhere and are then filled from the INI file before a read can use them. A read compares the
 * file's state before and after loading, and builds a separate list that replaces the caller's at
 * the very end. Modification times are remembered per file, so that repeated polls skip a file
 * that has not changed.
 */
#include "templates/GenericItemSource.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cmath>
#include <limits>

#include "common/GeneralTools.h"
#include "common/TextTools.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"

namespace kestrune {

namespace {

// Last modification time of each generic file read with onlyWhenChanged, by file path.
QHash<QString, QDateTime>& lastGenericFileTimes() {
  static QHash<QString, QDateTime> times;
  return times;
}

std::function<void(const QString&)>& readHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

// A snapshot of the file; two snapshots are equal when existence, size and time all agree.
struct FileState {
  bool exists = false;
  qint64 size = 0;
  QDateTime modified;
  bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path) {
  // A new QFileInfo per call matters: the class caches what it has read, so a reused one could
  // miss a change.
  QFileInfo info(path);
  FileState s;
  s.exists = info.isFile();
  if (s.exists) {
    s.size = info.size();
    s.modified = info.lastModified();
  }
  return s;
}

// Upper or lower case and outer blanks do not count. An empty or unknown word gives a cart, which
// is also the result when no type definition exists.
qint32 typeFromWord(const QString& word) {
  const QString w = TextTools::TrimBlanks(word).toLower();
  if (w == QLatin1String("song")) return itemtype::kSong;
  if (w == QLatin1String("link")) return itemtype::kJingle;
  if (w == QLatin1String("news") || w == QLatin1String("newsaudio")) return itemtype::kNewsAudio;
  if (w == QLatin1String("newsstory")) return itemtype::kNewsStory;
  if (w == QLatin1String("spot")) return itemtype::kAdvert;
  return itemtype::kCart;
}

// The numeric value the text starts with, read as Val does (blanks anywhere are ignored), written
// as decimal text: "00042" gives "42", "x12" and "" give "0".
QString leadingNumberText(const QString& text) {
  // Works on the digits as text, so a long number loses no precision. "- 07.50abc" becomes
  // "-07.50abc" without blanks, splits into "07" and "50", is trimmed to "7" and "5" and gives
  // "-7.5".
  QString t;
  for (QChar c : text) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') t += c;
  }
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    negative = t[i] == u'-';
    ++i;
  }
  QString whole;
  QString fraction;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') whole += t[i++];
  if (i < t.size() && t[i] == u'.') {
    ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') fraction += t[i++];
  }
  while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
  while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  if (whole.isEmpty()) whole = QStringLiteral("0");
  QString out = whole;
  if (!fraction.isEmpty()) out += QLatin1Char('.') + fraction;
  // Returning before the sign is added keeps "-0" from giving a negative zero.
  if (out == QLatin1String("0")) return out;
  return negative ? QLatin1Char('-') + out : out;
}

}  // namespace

std::array<std::shared_ptr<cTextField>, kGenericFieldCount>& GenericFieldDefinitions() {
  static std::array<std::shared_ptr<cTextField>, kGenericFieldCount> defs;
  return defs;
}

QString genericFieldKeyPrefix(int field) {
  // The order must match the GenericField values, which index this table.
  static const char* prefixes[kGenericFieldCount] = {"ItemTitle",  "ItemArtist",      "ItemType",
                                                     "ItemStatus", "ItemHDReference", "ItemLength"};
  if (field < 0 || field >= kGenericFieldCount) return {};
  return QString::fromLatin1(prefixes[field]);
}

QString genericIniPath() {
  const QString folder = ProgramIdentity::current().programFolder();
  const QString found = findFileNoCase(folder, QStringLiteral("Generic.ini"));
  return found.isEmpty() ? joinPath(folder, QStringLiteral("Generic.ini")) : found;
}

void LoadGenericFieldDefinitions() {
  const QString ini = genericIniPath();
  auto& defs = GenericFieldDefinitions();
  for (int i = 0; i < kGenericFieldCount; ++i) {
    if (defs[i]) defs[i]->ReadFromConfigFile(ini, QStringLiteral("KIVSource"), genericFieldKeyPrefix(i));
  }
}

void resetGenericFileTimes() { lastGenericFileTimes().clear(); }

void setGenericFileReadHook(std::function<void(const QString&)> hook) { readHook() = std::move(hook); }

bool ReadGenericSourceFile(const QString& fileName, std::vector<PlayoutItemPtr>& items, bool onlyWhenChanged) {
  const QString path = nativePath(fileName);
  const FileState before = stateOf(path);
  if (!before.exists) return false;
  // The absolute path lets a relative and a full name of the same file share one remembered time.
  const QString key = QFileInfo(path).absoluteFilePath();
  if (onlyWhenChanged) {
    auto it = lastGenericFileTimes().constFind(key);
    // Tests for a different time, not a later one, so a file replaced by an older copy is read
    // too.
    if (it != lastGenericFileTimes().constEnd() && it.value() == before.modified) return false;
  }

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  file.close();
  if (readHook()) readHook()(path);
  // A file that another system rewrote while we read it may be half written: take it next time.
  const FileState after = stateOf(path);
  if (!(after == before) || bytes.size() != before.size) return false;
  // Stored after the file proved stable, so a read given up above is tried again at the next poll.
  // Reads without onlyWhenChanged leave the record alone.
  if (onlyWhenChanged) lastGenericFileTimes().insert(key, before.modified);

  QString text = codepage::decodeFile(bytes);
  // CR LF goes first, or it would count as two line breaks. Empty lines stay: "A", CR LF, "B", CR
  // LF gives three lines and so three items.
  text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
  text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  if (text.isEmpty()) text = QStringLiteral(" ");
  const QStringList lines = text.split(QLatin1Char('\r'));

  const auto& defs = GenericFieldDefinitions();
  auto has = [&defs](int f) { return defs[f] && defs[f]->HasSettings(); };
  auto field = [&defs](int f, const QString& line) { return defs[f] ? defs[f]->GetField(line, QString()) : QString(); };

  std::vector<PlayoutItemPtr> result;
  result.reserve(static_cast<size_t>(lines.size()) + 1);
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QString& line = lines[n];
    // Status "C", in either case, on the first line means that nothing is on air. An empty item
    // then takes index 0 and the line moves to index 1, so three lines give four items; this is
    // the extra place reserved above. On later lines the status has no effect.
    const bool notCurrent =
        has(kGenericStatus) && TextTools::TrimBlanks(field(kGenericStatus, line)).toUpper() == QLatin1String("C");
    auto item = PlayoutItem::create();
    item->itemType = typeFromWord(field(kGenericType, line));
    if (has(kGenericTitle)) item->itemTitle = TextTools::TrimBlanks(field(kGenericTitle, line));
    if (has(kGenericArtist)) item->artistName[0] = TextTools::TrimBlanks(field(kGenericArtist, line));
    if (has(kGenericHDReference)) item->cartNumber = leadingNumberText(field(kGenericHDReference, line));
    if (has(kGenericLength)) {
      const double seconds =
          GeneralTools::ParseDuration(GeneralTools::PadLeft(field(kGenericLength, line), 8, QStringLiteral("0")), 2);
      // A length that no length can hold (beyond the range of the item's number) is none, as in
      // an item line.
      if (std::fabs(seconds) <= double(std::numeric_limits<float>::max())) {
        item->estimatedLength = static_cast<float>(seconds);
        item->scheduledLength = item->estimatedLength;
      }
    }
    if (n == 0 && notCurrent) result.push_back(PlayoutItem::create());
    result.push_back(std::move(item));
  }
  items = std::move(result);
  return true;
}

QVariant BrowserCartHook(QObject* /*object*/, const QString& /*libraryReference*/) { return {}; }

// The key code comes back unchanged and `flag` is not written, so it keeps the caller's value.
qint16 ProcessHotKey(qint16 keyCode, qint16 /*shift*/, const QString& /*context*/, qint16& /*flag*/) { return keyCode; }

QStringList GetExtraSupportFiles() { return {}; }

}  // namespace kestrune
