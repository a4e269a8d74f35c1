/*
 * Converts untyped field values to variants and to and from text, reads call arguments and looks
 * up property names. A Kind tells how each pointer is cast, so the caller must pass one to the
 * matching C++ type. The parsers are built for the forms toText writes, and fromText turns to Qt's
 * parser for other date-time forms. A KeyIndex is filled through add, after which find looks names
 * up without copying them.
 */
#include "playout/PlayoutFields.h"

#include <charconv>
#include <cmath>

namespace kestrune::playoutfields {

namespace {

// Fast forms of the readers below for the forms toText writes; anything else falls back to Qt's
// parsers (or fails).
bool parseWhole(QStringView t, qint64 lo, qint64 hi, qint64* out) {
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  if (i >= t.size()) return false;
  qint64 v = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    // The sign isn't applied yet, so v may be one past hi: -32768 is first read as 32768. For 16
    // bits the limit here is 65536, loose enough for that, and the exact range test follows below.
    if (v > hi - lo + 1) return false;  // far out of range: stop before it can overflow
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool parseFloat(QStringView t, float* out) {
  // from_chars needs plain chars, so the text is copied to a fixed buffer; texts of 64 characters
  // or more are refused, as is anything outside ASCII.
  char buf[64];
  if (t.isEmpty() || t.size() >= static_cast<qsizetype>(sizeof buf)) return false;
  qsizetype i = 0;
  if (t[0] == u'+') ++i;
  size_t n = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c > 127) return false;
    buf[n++] = static_cast<char>(c);
  }
  float v = 0;
  const auto r = std::from_chars(buf, buf + n, v, std::chars_format::general);
  // The whole text must be used up, so "1.5s" fails, as do infinity and NaN, which from_chars
  // itself would accept.
  if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

int digits(QStringView t, qsizetype at, int count) {
  int v = 0;
  for (int k = 0; k < count; ++k) {
    if (at + k >= t.size()) return -1;
    const char16_t c = t[at + k].unicode();
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}

// "yyyy-MM-dd".
QDate parseDate(QStringView t) {
  // Text after the tenth character is ignored so that parseDateTime can pass its whole text; a
  // caller wanting a date alone must check the length, as fromText does.
  if (t.size() < 10 || t[4] != u'-' || t[7] != u'-') return {};
  const int y = digits(t, 0, 4), m = digits(t, 5, 2), d = digits(t, 8, 2);
  if (y < 0 || m < 0 || d < 0) return {};
  return QDate(y, m, d);
}

// "yyyy-MM-ddThh:mm:ss[.zzz][Z|+hh:mm|-hh:mm]"; invalid when the text has another form.
QDateTime parseDateTime(QStringView t) {
  const QDate date = parseDate(t);
  if (!date.isValid() || t.size() < 19 || t[10] != u'T' || t[13] != u':' || t[16] != u':') return {};
  const int h = digits(t, 11, 2), mi = digits(t, 14, 2), sec = digits(t, 17, 2);
  if (h < 0 || mi < 0 || sec < 0) return {};
  qsizetype i = 19;
  int ms = 0;
  if (i < t.size() && t[i] == u'.') {
    ++i;
    // The first digit counts 100 ms, the next 10, then 1; after that scale is 0 and more digits
    // are read but add nothing. ".5" gives 500 and ".1239" gives 123.
    int scale = 100;
    const qsizetype start = i;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
      ms += (t[i].unicode() - u'0') * scale;
      scale /= 10;
    }
    if (i == start) return {};
  }
  const QTime time(h, mi, sec, ms);
  if (!time.isValid()) return {};
  if (i == t.size()) return QDateTime(date, time);  // no offset: local time
  if (t[i] == u'Z' && i + 1 == t.size()) return QDateTime(date, time, Qt::UTC);
  // Needs exactly six characters, as in "+05:30", which gives 5 * 3600 + 30 * 60 = 19800 seconds.
  if ((t[i] == u'+' || t[i] == u'-') && t.size() - i == 6 && t[i + 3] == u':') {
    const int oh = digits(t, i + 1, 2), om = digits(t, i + 4, 2);
    if (oh < 0 || om < 0 || oh > 23 || om > 59) return {};
    const int offset = (oh * 3600 + om * 60) * (t[i] == u'-' ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
  }
  return {};
}

void appendDigits(QString& out, int value, int width) {
  // Fills from the right with leading zeros: 7 at width 3 gives "007". The value must not be
  // negative, width must not pass 8, and digits beyond the width are lost.
  char buf[8];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out += QLatin1String(buf, width);
}

// "yyyy-MM-dd" for years 0 to 9999 ("" for others, which take Qt's form).
QString isoDate(const QDate& d) {
  if (d.year() < 0 || d.year() > 9999) return d.toString(Qt::ISODate);
  QString out;
  out.reserve(24);
  appendDigits(out, d.year(), 4);
  out += QLatin1Char('-');
  appendDigits(out, d.month(), 2);
  out += QLatin1Char('-');
  appendDigits(out, d.day(), 2);
  return out;
}

}  // namespace

QVariant toVariant(Kind kind, const void* p) {
  switch (kind) {
    case Kind::Str:
      return *static_cast<const QString*>(p);
    case Kind::I32:
      return *static_cast<const qint32*>(p);
    case Kind::I16:
      return static_cast<qint32>(*static_cast<const qint16*>(p));
    case Kind::F32:
      return *static_cast<const float*>(p);
    case Kind::Bool:
      return *static_cast<const bool*>(p);
    case Kind::Date:
      return *static_cast<const QDate*>(p);
    case Kind::DateTime:
      return *static_cast<const QDateTime*>(p);
  }
  return {};
}

QString toText(Kind kind, const void* p) {
  switch (kind) {
    case Kind::Str:
      return *static_cast<const QString*>(p);
    case Kind::I32:
      return QString::number(*static_cast<const qint32*>(p));
    case Kind::I16:
      return QString::number(*static_cast<const qint16*>(p));
    case Kind::F32: {
      // The shortest text that reads back as the same float ("213.1", not "213.100006").
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, *static_cast<const float*>(p));
      return QString::fromLatin1(buf, r.ptr - buf);
    }
    case Kind::Bool:
      return *static_cast<const bool*>(p) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Date: {
      const QDate& d = *static_cast<const QDate*>(p);
      return d.isValid() ? isoDate(d) : QString();
    }
    case Kind::DateTime: {
      const QDateTime& dt = *static_cast<const QDateTime*>(p);
      if (!dt.isValid()) return QString();
      // Written in UTC with a Z so that the text means the same moment in any local time zone.
      const QDateTime u = dt.timeSpec() == Qt::UTC ? dt : dt.toUTC();
      const QTime t = u.time();
      QString out = isoDate(u.date());
      if (out.isEmpty()) return u.toString(Qt::ISODateWithMs);
      out.reserve(24);
      out += QLatin1Char('T');
      appendDigits(out, t.hour(), 2);
      out += QLatin1Char(':');
      appendDigits(out, t.minute(), 2);
      out += QLatin1Char(':');
      appendDigits(out, t.second(), 2);
      out += QLatin1Char('.');
      appendDigits(out, t.msec(), 3);
      out += QLatin1Char('Z');
      return out;
    }
  }
  return {};
}

// Leaves the field at p untouched when it returns false. Str takes the text as it is, blanks
// included; the other kinds trim it and refuse an empty text, so the "" that toText writes for an
// invalid date doesn't clear a field.
bool fromText(Kind kind, void* p, QStringView text) {
  qint64 whole = 0;
  switch (kind) {
    case Kind::Str:
      *static_cast<QString*>(p) = text.toString();
      return true;
    case Kind::I32:
      if (!parseWhole(text.trimmed(), INT32_MIN, INT32_MAX, &whole)) return false;
      *static_cast<qint32*>(p) = static_cast<qint32>(whole);
      return true;
    case Kind::I16:
      if (!parseWhole(text.trimmed(), INT16_MIN, INT16_MAX, &whole)) return false;
      *static_cast<qint16*>(p) = static_cast<qint16>(whole);
      return true;
    case Kind::F32:
      return parseFloat(text.trimmed(), static_cast<float*>(p));
    case Kind::Bool: {
      const QStringView t = text.trimmed();
      if (t == u"1" || t == u"-1" || t.compare(u"true", Qt::CaseInsensitive) == 0) {
        *static_cast<bool*>(p) = true;
        return true;
      }
      if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0) {
        *static_cast<bool*>(p) = false;
        return true;
      }
      return false;
    }
    case Kind::Date: {
      const QStringView t = text.trimmed();
      if (t.size() != 10) return false;
      const QDate d = parseDate(t);
      if (!d.isValid()) return false;
      *static_cast<QDate*>(p) = d;
      return true;
    }
    case Kind::DateTime: {
      const QStringView t = text.trimmed();
      if (t.size() > 64) return false;
      QDateTime dt = parseDateTime(t);
      if (!dt.isValid()) dt = QDateTime::fromString(t.toString(), Qt::ISODateWithMs);
      if (!dt.isValid()) return false;
      // Kept in UTC: the same moment, and comparisons need no time-zone look-ups.
      const QDateTime u = dt.timeSpec() == Qt::UTC ? dt : dt.toUTC();
      // Judged after the shift to UTC: 9999-12-31T23:30:00-01:00 falls in year 10000 and is
      // refused.
      if (u.date().year() < 1 || u.date().year() > 9999) return false;  // no ISO form to write it back
      *static_cast<QDateTime*>(p) = u;
      return true;
    }
  }
  return false;
}

bool equal(Kind kind, const void* a, const void* b) {
  switch (kind) {
    case Kind::Str:
      return *static_cast<const QString*>(a) == *static_cast<const QString*>(b);
    case Kind::I32:
      return *static_cast<const qint32*>(a) == *static_cast<const qint32*>(b);
    case Kind::I16:
      return *static_cast<const qint16*>(a) == *static_cast<const qint16*>(b);
    case Kind::F32:
      return *static_cast<const float*>(a) == *static_cast<const float*>(b);
    case Kind::Bool:
      return *static_cast<const bool*>(a) == *static_cast<const bool*>(b);
    case Kind::Date:
      return *static_cast<const QDate*>(a) == *static_cast<const QDate*>(b);
    case Kind::DateTime: {
      const QDateTime& x = *static_cast<const QDateTime*>(a);
      const QDateTime& y = *static_cast<const QDateTime*>(b);
      // Two invalid values are equal; two valid ones are compared as moments, so 12:00Z equals
      // 13:00+01:00 on the same day.
      if (x.isValid() != y.isValid()) return false;
      return !x.isValid() || x == y;
    }
  }
  return false;
}

QString positionName(const char* name, int count, int index) {
  QString n = QString::fromLatin1(name);
  // Names count list entries from 1: ArtistName with index 0 becomes ArtistName_1. A single value,
  // with count 0, keeps its bare name.
  if (count > 0) n += QLatin1Char('_') + QString::number(index + 1);
  return n;
}

static bool wholeNumber(const QVariant& v, int* out) {
  bool ok = false;
  double d = 0;
  if (v.typeId() == QMetaType::QString) {
    d = v.toString().trimmed().toDouble(&ok);
  } else {
    d = v.toDouble(&ok);
  }
  // The range is tested before rounding so that the result fits an int. Halves round away from
  // zero: "2.5" gives 3.
  if (!ok || !std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) return false;
  *out = static_cast<int>(std::lround(d));
  return true;
}

// Reads an optional position from 1 to max; without an argument fallback is used, but it must pass
// the same range test. position is written only on success.
bool positionArg(const QVariantList& args, int max, int fallback, int* position) {
  if (args.size() > 1) return false;
  int p = fallback;
  if (!args.isEmpty() && !wholeNumber(args.first(), &p)) return false;
  if (p < 1 || p > max) return false;
  *position = p;
  return true;
}

bool numberArg(const QVariantList& args, int fallback, int* value) {
  if (args.size() > 1) return false;
  int v = fallback;
  if (!args.isEmpty() && !wholeNumber(args.first(), &v)) return false;
  *value = v;
  return true;
}

namespace {
// FNV-1a over the upper-case form of an ASCII key.
quint32 keyHash(const char16_t* k, size_t n) {
  // Letters are folded while hashing, so find can hash a key in any case and start at the slot
  // where add started for its upper-case form. The multiplication is meant to wrap at 32 bits.
  quint32 h = 2166136261u;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = k[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    h = (h ^ c) * 16777619u;
  }
  return h;
}
}  // namespace

void KeyIndex::add(const QString& key, int index) {
  const std::u16string upper = key.toUpper().toStdU16String();
  const quint32 h = keyHash(upper.data(), upper.size());
  // Steps on from the hashed slot until a free one turns up. The mask wraps correctly only if
  // kSlots is a power of two, and one slot must stay free, or a search for an absent key would
  // never end. A negative index marks a free slot, so the index given must be 0 or more.
  for (quint32 slot = h & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
    Slot& s = slots_[slot];
    if (s.index < 0) {
      s.key = upper;
      s.hash = h;
      s.index = index;
      return;
    }
    if (s.key == upper) return;  // the first entry of a key stays
  }
}

int KeyIndex::find(QStringView key) const {
  const size_t n = static_cast<size_t>(key.size());
  if (n == 0 || n > 64) return -1;
  const char16_t* k = reinterpret_cast<const char16_t*>(key.utf16());
  const quint32 h = keyHash(k, n);
  for (quint32 slot = h & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
    const Slot& s = slots_[slot];
    // A free slot ends the search, since add would have put the key here had it come this far.
    if (s.index < 0) return -1;
    if (s.hash != h || s.key.size() != n) continue;
    size_t i = 0;
    for (; i < n; ++i) {
      char16_t c = k[i];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      if (c != s.key[i]) break;
    }
    if (i == n) return s.index;
  }
}

QDomElement appendElement(QDomDocument& doc, QDomNode parent, const QString& name, const QString& text) {
  QDomElement e = doc.createElement(name);
  // An empty text adds no text node, so the element is still there but has no content.
  if (!text.isEmpty()) e.appendChild(doc.createTextNode(text));
  // A QDomNode is a handle to shared data, so the copy received here still appends to the caller's
  // tree, and the returned handle lets xml hang pictures below the new element.
  parent.appendChild(e);
  return e;
}

}  // namespace kestrune::playoutfields
