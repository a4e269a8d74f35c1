/*
 * Small text, number, key and colour helpers, together with the few values the whole process
 * shares. Most functions compute only from their arguments; the debug settings, command line,
 * application pointer and instance lock live in file-level variables that are read and set without
 * locking. EscapeText and SetParameterValue write special characters as "{hh}", and DecodeEscapes
 * turns that form back into characters. AppAlreadyRunning has to run before the lock's path or
 * failure can be asked for.
 */
#include "common/GeneralTools.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/InstanceLock.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FileWriting.h"
#include "platform/HexDigits.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"

namespace kestrune::GeneralTools {

namespace {
int g_debugMode = 0;
QString g_debugPath;
QString g_commandLine;
QCoreApplication* g_app = nullptr;
std::unique_ptr<InstanceLock> g_instanceLock;
int g_alreadyRunning = -1;  // -1: not asked yet
QString g_instanceLockFailure;

// Always two capital digits for the codes passed here, which stay below 128: 10 gives "{0A}".
QString hexEscape(int code) { return QStringLiteral("{%1}").arg(code, 2, 16, QLatin1Char('0')).toUpper(); }

// Control codes that FilterKeyAscii lets through in every mode; without them a digits-only field
// would swallow these keys too.
bool isEditingKey(int k) {
  switch (k) {
    case 1:
    case 3:
    case 8:
    case 9:
    case 13:
    case 22:
    case 24:
    case 26:
    case 27:
      return true;
    default:
      return false;
  }
}
}  // namespace

int DebugMode() { return g_debugMode; }
void SetDebugMode(int mode) { g_debugMode = mode; }
QString DebugPath() { return g_debugPath; }
void SetDebugPath(const QString& path) { g_debugPath = path; }
QString CommandLine() { return g_commandLine; }
void SetCommandLine(const QString& commandLine) { g_commandLine = commandLine; }
QCoreApplication* App() { return g_app; }
void SetApp(QCoreApplication* app) { g_app = app; }

// The lock is tried once, and the answer is kept for later calls. The lock object stays in
// g_instanceLock, so it outlives this function.
bool AppAlreadyRunning() {
  if (g_alreadyRunning >= 0) return g_alreadyRunning == 1;
  const QString path = joinPath(machineRoot(), ProgramIdentity::current().exeName + QStringLiteral(".lock"));
  g_instanceLock = std::make_unique<InstanceLock>(path);
  const InstanceLock::Result result = g_instanceLock->tryTake();
  // A lock that could not be tried counts as "not running", so only a lock held by another copy
  // gives true; the reason for the failure is kept for InstanceLockFailure.
  g_alreadyRunning = result == InstanceLock::Result::HeldByAnotherCopy ? 1 : 0;
  if (result == InstanceLock::Result::Failed) g_instanceLockFailure = g_instanceLock->failure();
  return g_alreadyRunning == 1;
}

QString InstanceLockFailure() { return g_instanceLockFailure; }

QString InstanceLockPath() { return g_instanceLock ? g_instanceLock->path() : QString(); }

// Positions count from 1, and foundAt is 0 when no delimiter follows. To walk "a,b,c", start at 1:
// "a" with foundAt 2, then from 3 "b" with foundAt 4, then from 5 "c" with foundAt 0. The next
// start is foundAt plus the delimiter's length.
QString ExtractField(const QString& text, int start, const QString& delimiter, int* foundAt, bool skipLeadingDelimiters,
                     bool ignoreCase) {
  if (foundAt) *foundAt = 0;
  // A start below 1 is taken as 1.
  qsizetype from = std::max(1, start) - 1;
  if (from >= text.size()) return {};
  const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
  if (delimiter.isEmpty()) return text.mid(from);
  if (skipLeadingDelimiters) {
    while (from < text.size() && QStringView(text).mid(from).startsWith(delimiter, cs)) from += delimiter.size();
  }
  const qsizetype at = text.indexOf(delimiter, from, cs);
  if (at < 0) return text.mid(from);
  if (foundAt) *foundAt = int(at) + 1;
  return text.mid(from, at - from);
}

QString SetParameterValue(const QString& line, const QString& key, const QString& value, const QString& assign,
                          bool quote, const QString& separator) {
  QString v = value;
  if (quote) {
    // The brace must be replaced before the quote: the other way round, the "{22}" made for a
    // quote would itself become "{7B}22}".
    v.replace(QLatin1Char('{'), QStringLiteral("{7B}"));
    v.replace(QLatin1Char('"'), QStringLiteral("{22}"));
    v = QLatin1Char('"') + v + QLatin1Char('"');
  }
  // The separator is put in front even when the line is still empty, and an unquoted value goes in
  // without escapes.
  return line + separator + key + assign + v;
}

// Cuts blanks and control characters from both ends and leaves those inside alone. A value made up
// of nothing else gives "".
QString CleanValue(const QString& value) {
  qsizetype b = 0, e = value.size();
  auto junk = [](QChar c) { return c.unicode() <= 32 || c.unicode() == 127; };
  while (b < e && junk(value[b])) ++b;
  while (e > b && junk(value[e - 1])) --e;
  return value.mid(b, e - b);
}

// One pass, whose output is not looked at again: "{7B}41}" becomes "{41}" and stays so. A brace
// that starts no complete escape is kept as it is.
QString DecodeEscapes(const QString& text) {
  if (!text.contains(QLatin1Char('{'))) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('{') && i + 3 < text.size() && text[i + 3] == QLatin1Char('}')) {
      const int hi = hexDigitValue(text[i + 1].unicode()), lo = hexDigitValue(text[i + 2].unicode());
      if (hi >= 0 && lo >= 0) {
        out.append(codepage::charOf(static_cast<unsigned char>(hi * 16 + lo)));
        // With the loop's own step this passes all four characters of the escape.
        i += 3;
        continue;
      }
    }
    out.append(text[i]);
  }
  return out;
}

// Escapes the comma and the double quote as well, so the result can stand in a comma-separated or
// quoted field: "a,b" gives "a{2C}b".
QString EscapeText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const ushort u = c.unicode();
    if (u < 32 || u == 127 || u == '{' || u == '"' || u == ',')
      out += hexEscape(u);
    else
      out.append(c);
  }
  return out;
}

// Unlike EscapeText it leaves "{" alone, so a "{0A}" already in the text looks the same as an
// escaped line feed.
QString MakePrintable(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const ushort u = c.unicode();
    if (u < 32 || u == 127)
      out += hexEscape(u);
    else
      out.append(c);
  }
  return out;
}

// The same call scrambles and restores, because k - (k - x) is x again. With k = 17, "A" (x = 33)
// becomes 79, which is "o", and "o" becomes 33 again. Changing the key or the formula makes text
// scrambled earlier unreadable.
QString ScrambleText(const QString& text, bool) {
  static const char kKey[] = "Kv7#pQ2m!Zr9&yT4";
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const ushort c = out[i].unicode();
    // Characters outside 32 to 126 stay but still count as positions. Results stay within that
    // range, so the second pass skips the same ones.
    if (c < 32 || c > 126) continue;
    const int k = int((37 + 11 * (i % 95) + kKey[i % 16]) % 95);
    const int x = c - 32;
    // k - x can be negative, and so can its remainder in C++; adding 95 brings it back into 0 to
    // 94.
    const int y = ((k - x) % 95 + 95) % 95;
    out[i] = QChar(ushort(32 + y));
  }
  return out;
}

namespace {
bool appendEntry(const QString& path, const QString& entry) {
  return appendToFile(nativePath(path), codepage::fromUnicode(entry + QStringLiteral("\r\n")));
}
}  // namespace

bool AppendToFile(const QString& path, bool timeStamped, const QString& text) {
  return timeStamped ? AppendToFile(path, Clock::now(), text) : appendEntry(path, text);
}

// The stamp holds the time without the date, as in "14:05:09 text".
bool AppendToFile(const QString& path, const QDateTime& stampedAt, const QString& text) {
  return appendEntry(path, stampedAt.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + text);
}

// Returns the key, or 0 for a key the mode refuses. Letters are A to Z only, so mode 2 refuses
// accented ones; an unknown mode lets everything through.
int FilterKeyAscii(int keyAscii, int mode) {
  if (isEditingKey(keyAscii)) return keyAscii;
  const bool digit = keyAscii >= '0' && keyAscii <= '9';
  const bool letter = (keyAscii >= 'A' && keyAscii <= 'Z') || (keyAscii >= 'a' && keyAscii <= 'z');
  switch (mode) {
    case 1:
      return digit ? keyAscii : 0;
    case 2:
      return (digit || letter || keyAscii == '.' || keyAscii == '_' || keyAscii == '-') ? keyAscii : 0;
    default:
      return keyAscii;
  }
}

// Looks at the first character only. An unknown type gives false, the opposite of FilterKeyAscii's
// default.
bool IsCharacterOfType(const QString& character, int type) {
  if (character.isEmpty()) return false;
  const ushort u = character[0].unicode();
  const bool digit = u >= '0' && u <= '9';
  const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
  switch (type) {
    case 1:
      return digit;
    case 2:
      return digit || letter || u == '-' || u == '_' || u == '.' || u == '~';
    case 3:
      return letter;
    case 4:
      return digit || letter;
    default:
      return false;
  }
}

int MaxLong(int a, int b) { return std::max(a, b); }
double MaxDouble(double a, double b) { return std::max(a, b); }

int Clamp(int value, int minimum, int maximum) {
  if (value > maximum) value = maximum;
  // Tested last, so the minimum wins when the limits are crossed: Clamp(5, 10, 3) gives 10.
  if (value < minimum) value = minimum;
  return value;
}

// A NaN passes unchanged, since both comparisons are false for it.
double ClampDouble(double value, double minimum, double maximum) {
  if (value > maximum) value = maximum;
  if (value < minimum) value = minimum;
  return value;
}

// Text that is already wide enough is not cut, unlike in PadText: "7" to width 3 with "0" gives
// "007".
QString PadLeft(const QString& text, int width, const QString& fill) {
  const QChar f = fill.isEmpty() ? QLatin1Char(' ') : fill[0];
  return text.size() >= width ? text : QString(width - text.size(), f) + text;
}

QString PadText(const QString& text, int length, const QString& padChar) {
  if (length <= 0) return {};
  const QChar f = padChar.isEmpty() ? QLatin1Char(' ') : padChar[0];
  if (text.size() >= length) return text.left(length);
  return text + QString(length - text.size(), f);
}

// digits is a minimum: 255 with 4 gives "00FF", and a larger value keeps all its digits.
QString ToHex(quint32 value, int digits) {
  return QStringLiteral("%1").arg(value, std::max(1, digits), 16, QLatin1Char('0')).toUpper();
}

// Reads the number at the start and ignores the rest: "12.5.3" gives 12.5, "1e5" gives 1, and text
// without digits gives 0.
double Val(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  QString num;
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) num.append(text[i++]);
  bool digits = false, point = false;
  for (; i < n; ++i) {
    const QChar c = text[i];
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    if (c.isDigit() && c.unicode() < 128) {
      num.append(c);
      digits = true;
    } else if (c == QLatin1Char('.') && !point) {
      num.append(c);
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  bool ok = false;
  const double v = num.toDouble(&ok);
  return ok ? v : 0;
}

double ParseDuration(const QString& text, int format) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  if (format == 1) return Val(t);
  const QStringList fields = t.split(QLatin1Char(':'));
  double seconds = 0;
  double factor = 1;
  // From the right, so seconds come first whatever the number of fields: "1:02:03" is 3 + 2 * 60 +
  // 1 * 3600 = 3723. Fields beyond the third from the right are ignored.
  for (qsizetype i = fields.size() - 1, k = 0; i >= 0 && k < 3; --i, ++k) {
    seconds += Val(fields[i]) * factor;
    factor *= 60;
  }
  return seconds;
}

void SplitColour(quint32 colour, int& red, int& green, int& blue) {
  red = RedOf(colour);
  green = GreenOf(colour);
  blue = BlueOf(colour);
}
// Red is the lowest byte: 0xFF8040 gives red 64, green 128 and blue 255. The top eight bits are
// ignored.
int RedOf(quint32 colour) { return int(colour & 0xFF); }
int GreenOf(quint32 colour) { return int((colour >> 8) & 0xFF); }
int BlueOf(quint32 colour) { return int((colour >> 16) & 0xFF); }

}  // namespace kestrune::GeneralTools
