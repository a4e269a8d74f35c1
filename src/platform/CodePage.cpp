#include "platform/CodePage.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

#include "platform/ProblemReport.h"
#include "platform/Registry.h"

namespace kestrune::codepage {

namespace {
int g_codePage = 0;  // 0: not read yet

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
// The five undefined bytes map through to the C1 control of the same number, as Windows does.
char16_t cp1252Char(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) {
    char16_t c = kCp1252High[b - 0x80];
    return c == 0xFFFD ? char16_t(b) : c;
  }
  return char16_t(b);
}
// cp1252Char of every byte, and the byte of every character below 0x100 (kNoByte for the
// C1 controls whose bytes hold other characters), built once.
struct Cp1252Tables {
  static constexpr quint16 kNoByte = 0xFFFF;
  char16_t toChar[256];
  quint16 latin1ToByte[256];
  Cp1252Tables() {
    for (int b = 0; b < 256; ++b) {
      toChar[b] = cp1252Char(uchar(b));
      latin1ToByte[b] = kNoByte;
    }
    for (int b = 255; b >= 0; --b)
      if (toChar[b] < 256) latin1ToByte[toChar[b]] = quint16(b);
  }
};
const Cp1252Tables& cp1252() {
  static const Cp1252Tables tables;
  return tables;
}

int cp1252Byte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] == 0xFFFD) return c;
  return -1;
}
// Windows code page numbers and the names Qt (through ICU) knows them by.
const char* nameOf(int cp) {
  switch (cp) {
    case 437:
      return "IBM437";
    case 737:
      return "IBM737";
    case 775:
      return "IBM775";
    case 850:
      return "IBM850";
    case 852:
      return "IBM852";
    case 855:
      return "IBM855";
    case 857:
      return "IBM857";
    case 860:
      return "IBM860";
    case 861:
      return "IBM861";
    case 862:
      return "IBM862";
    case 863:
      return "IBM863";
    case 865:
      return "IBM865";
    case 866:
      return "IBM866";
    case 869:
      return "IBM869";
    case 874:
      return "windows-874";
    case 932:
      return "Shift_JIS";
    case 936:
      return "GBK";
    case 949:
      return "windows-949";
    case 950:
      return "Big5";
    case 1250:
      return "windows-1250";
    case 1251:
      return "windows-1251";
    case 1253:
      return "windows-1253";
    case 1254:
      return "windows-1254";
    case 1255:
      return "windows-1255";
    case 1256:
      return "windows-1256";
    case 1257:
      return "windows-1257";
    case 1258:
      return "windows-1258";
    case 10000:
      return "macintosh";
    case 20127:
      return "US-ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 28592:
      return "ISO-8859-2";
    case 28593:
      return "ISO-8859-3";
    case 28594:
      return "ISO-8859-4";
    case 28595:
      return "ISO-8859-5";
    case 28596:
      return "ISO-8859-6";
    case 28597:
      return "ISO-8859-7";
    case 28598:
      return "ISO-8859-8";
    case 28599:
      return "ISO-8859-9";
    case 28603:
      return "ISO-8859-13";
    case 28605:
      return "ISO-8859-15";
    default:
      return nullptr;
  }
}

// A code page other than 1252, Latin-1 and UTF-8, converted by Qt. Single-byte pages are turned
// into tables once (exact, and unmappable characters become "?" as with Windows); pages of more
// bytes per character go through Qt's converter for each text.
struct Other {
  int cp = 0;
  const char* name = nullptr;
  bool singleByte = false;
  std::array<char16_t, 256> toChar{};
  std::array<bool, 256> defined{};
  // The byte of every UTF-16 unit (the lowest byte where several give the same character), or
  // kNoByte: one look-up a character, as a text is converted whole.
  static constexpr quint16 kNoByte = 0xFFFF;
  std::unique_ptr<quint16[]> toByte;
  int byteOf(char16_t c) const { return toByte[c] == kNoByte ? -1 : int(toByte[c]); }
};

Other* otherPage(int cp) {
  static std::mutex m;
  // Kept for the life of the process (a handful at most), and never destroyed: a text converted
  // while the process ends still finds its page.
  static QHash<int, Other*>& pages = *new QHash<int, Other*>;
  std::lock_guard g(m);
  auto it = pages.find(cp);
  if (it != pages.end()) return it.value();
  Other* o = nullptr;
  if (const char* name = nameOf(cp)) {
    QStringDecoder probe(name);
    if (probe.isValid()) {
      o = new Other;
      o->cp = cp;
      o->name = name;
      o->singleByte = cp != 932 && cp != 936 && cp != 949 && cp != 950;
      o->toByte = std::make_unique<quint16[]>(0x10000);
      std::fill_n(o->toByte.get(), 0x10000, Other::kNoByte);
      for (int b = 0; b < 256; ++b) {
        QStringDecoder d(name, QStringDecoder::Flag::Stateless);
        const char byte = char(b);
        const QString c = d.decode(QByteArrayView(&byte, 1));
        if (d.hasError() || c.size() != 1 || c[0] == QChar::ReplacementCharacter) {
          o->toChar[b] = 0xFFFD;
          continue;
        }
        o->toChar[b] = c[0].unicode();
        o->defined[b] = true;
        if (o->toByte[c[0].unicode()] == Other::kNoByte) o->toByte[c[0].unicode()] = quint16(b);
      }
    }
  }
  pages.insert(cp, o);
  return o;
}

Other* otherOrFallback(int cp) {
  Other* o = otherPage(cp);
  if (!o) {
    static int told = 0;
    if (told != cp) {
      told = cp;
      reportProblem(QStringLiteral("The code page %1 is not supported; Windows-1252 is used instead.").arg(cp));
    }
  }
  return o;
}

// Qt's converters for a page of several bytes per character, with "?" for what it cannot hold.
QByteArray encodeMulti(const Other& o, const QString& text) {
  QStringEncoder e(o.name);
  QByteArray out = e.encode(text);
  QStringDecoder d(o.name);
  if (!e.hasError() && QString(d.decode(out)) == text) return out;
  out.clear();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QString one = text.mid(i, n);
    i += n - 1;
    QStringEncoder e1(o.name);
    const QByteArray b = e1.encode(one);
    QStringDecoder d1(o.name);
    out += (!e1.hasError() && QString(d1.decode(b)) == one) ? b : QByteArray("?");
  }
  return out;
}

}  // namespace

bool supported(int codePage) {
  return codePage == 1252 || codePage == 65001 || codePage == 28591 || otherPage(codePage) != nullptr;
}

int current() {
  if (g_codePage == 0) {
    auto v = Registry::instance().value(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"),
                                        QStringLiteral("CodePage"));
    g_codePage = (v && v->type == RegValue::Type::Dword && v->dword != 0) ? int(v->dword) : 1252;
  }
  return g_codePage;
}

void setCurrent(int codePage) { g_codePage = codePage; }
void reload() { g_codePage = 0; }

QString charsetName() {
  const int cp = current();
  if (cp == 65001) return QStringLiteral("UTF-8");
  if (cp == 28591) return QStringLiteral("ISO-8859-1");
  if (cp != 1252)
    if (const Other* o = otherOrFallback(cp)) return QString::fromLatin1(o->name);
  return QStringLiteral("windows-1252");
}

QByteArray fromUnicode(const QString& text) {
  const int cp = current();
  if (cp == 65001) return text.toUtf8();
  Other* o = (cp == 1252 || cp == 28591) ? nullptr : otherOrFallback(cp);
  if (o && !o->singleByte) return encodeMulti(*o, text);
  // ASCII is itself in 1252 and Latin-1 (and Qt converts it in blocks).
  if (!o && QtPrivate::isAscii(QStringView(text))) return text.toLatin1();
  // One byte per character; a character outside the page (a surrogate pair is one) is "?".
  const qsizetype n = text.size();
  QByteArray out(n, Qt::Uninitialized);
  char* d = out.data();
  const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
  const Cp1252Tables& t1252 = cp1252();
  qsizetype k = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = s[i];
    int b;
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
      ++i;
      b = -1;
    } else if (o) {
      b = o->byteOf(u);
    } else if (u < 0x100) {
      b = cp == 28591 ? int(u) : (t1252.latin1ToByte[u] == Cp1252Tables::kNoByte ? -1 : int(t1252.latin1ToByte[u]));
    } else {
      b = cp == 28591 ? -1 : cp1252Byte(u);
    }
    d[k++] = b < 0 ? '?' : char(b);
  }
  out.truncate(k);
  return out;
}

QString toUnicode(const QByteArray& bytes) {
  const int cp = current();
  if (cp == 65001) return QString::fromUtf8(bytes);
  if (cp == 28591) return QString::fromLatin1(bytes);
  const char16_t* table = cp1252().toChar;
  if (cp != 1252)
    if (Other* o = otherOrFallback(cp)) {
      if (!o->singleByte) {
        QStringDecoder d(o->name);
        return d.decode(bytes);
      }
      table = o->toChar.data();
    }
  // ASCII is itself in 1252 (and Qt converts it in blocks); otherwise a table look-up a byte.
  if (table == cp1252().toChar && QtPrivate::isAscii(QLatin1StringView(bytes))) return QString::fromLatin1(bytes);
  QString out(bytes.size(), Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  const uchar* s = reinterpret_cast<const uchar*>(bytes.constData());
  for (qsizetype i = 0, n = bytes.size(); i < n; ++i) d[i] = table[s[i]];
  return out;
}

int byteOf(QChar c) {
  const int cp = current();
  if (cp == 65001) return c.unicode() < 0x80 ? c.unicode() : -1;
  if (cp == 28591) return c.unicode() <= 0xFF ? c.unicode() : -1;
  if (cp != 1252)
    if (Other* o = otherOrFallback(cp)) {
      if (o->singleByte || c.unicode() < 0x80) return o->byteOf(c.unicode());
      return -1;  // no character above ASCII is one byte in a multi-byte page
    }
  return cp1252Byte(c.unicode());
}

QChar charOf(unsigned char byte) {
  const int cp = current();
  if (cp == 65001 || cp == 28591) return QChar(byte);
  if (cp != 1252)
    if (Other* o = otherOrFallback(cp))
      return o->defined[byte] ? QChar(o->toChar[byte]) : QChar(QChar::ReplacementCharacter);
  return QChar(cp1252Char(byte));
}

QString decodeFile(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  return toUnicode(bytes);
}

QByteArray toUtf8(const QString& text) { return text.toUtf8(); }

std::optional<QString> fromUtf8(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);  // drops a byte-order mark
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  return text;
}

}  // namespace kestrune::codepage
