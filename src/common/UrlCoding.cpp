#include "common/UrlCoding.h"

#include "common/GeneralTools.h"
#include "platform/CodePage.h"
#include "platform/HexDigits.h"

namespace kestrune {

namespace {

const char kHex[] = "0123456789ABCDEF";

void appendEscape(QString& out, unsigned char byte) {
  out += QLatin1Char('%');
  out += QLatin1Char(kHex[byte >> 4]);
  out += QLatin1Char(kHex[byte & 15]);
}

bool isAsciiAlnum(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The characters of `text` one by one, a surrogate pair counting as one.
template <typename F>
void forEachCharacter(const QString& text, F f) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      f(text.mid(i, 2));
      ++i;
    } else {
      f(text.mid(i, 1));
    }
  }
}

// The value of one or two hexadecimal digits, or -1.
int hexValue(QStringView digits) {
  if (digits.isEmpty()) return -1;
  int value = 0;
  for (QChar c : digits) {
    const int d = hexDigitValue(c.unicode());
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

}  // namespace

QString URLEncode(const QString& sourceString, bool replaceSpaces) {
  QString out;
  out.reserve(sourceString.size() * 3);
  forEachCharacter(sourceString, [&](const QString& ch) {
    const char16_t c = ch[0].unicode();
    if (c == ' ') {
      out += replaceSpaces ? QLatin1Char('+') : QLatin1Char(' ');
    } else if (ch.size() == 1 && GeneralTools::IsCharacterOfType(ch, 2)) {
      out += ch;
    } else {
      for (char b : codepage::fromUnicode(ch)) out += QLatin1Char('%') + GeneralTools::ToHex(uchar(b), 2);
    }
  });
  return out;
}

QString URLEncodeQueryValue(const QString& value, QStringView keep) {
  QString out;
  out.reserve(value.size() * 3);
  forEachCharacter(value, [&](const QString& ch) {
    if (ch.size() == 1 && ch[0] != QLatin1Char(' ') &&
        (GeneralTools::IsCharacterOfType(ch, 2) || keep.contains(ch[0]))) {
      out += ch;
    } else {
      for (char b : codepage::fromUnicode(ch)) appendEscape(out, uchar(b));
    }
  });
  return out;
}

QString URLEncode2(const QString& text) {
  QString out;
  out.reserve(text.size() * 3);
  forEachCharacter(text, [&](const QString& ch) {
    const char16_t c = ch[0].unicode();
    if (ch.size() == 1 && isAsciiAlnum(c))
      out += ch;
    else if (c == ' ')
      out += QLatin1Char('+');
    else
      for (char b : codepage::fromUnicode(ch)) appendEscape(out, uchar(b));
  });
  return out;
}

QString URLEncodeB2(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const uchar b = uchar(ch);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
      out += QLatin1Char(char(b));
    else if (b == 32)
      out += QLatin1Char('+');
    else
      appendEscape(out, b);
  }
  return out;
}

QString URLDecode2(const QString& text) {
  QString work = text;
  work.replace(QLatin1Char('+'), QLatin1Char(' '));
  QString out;
  QByteArray pending;  // bytes of consecutive escapes, decoded together (multi-byte code pages)
  auto flush = [&] {
    if (!pending.isEmpty()) out += codepage::toUnicode(pending);
    pending.clear();
  };
  qsizetype i = 0;
  while (i < work.size()) {
    if (work[i] != QLatin1Char('%')) {
      flush();
      out += work[i];
      ++i;
      continue;
    }
    const QStringView digits = QStringView(work).mid(i + 1, 2);
    const int value = hexValue(digits);
    if (value >= 0) {
      pending.append(char(value));
    } else {
      flush();
      out += QStringView(work).mid(i, 1 + digits.size());
    }
    i += 1 + digits.size();
  }
  flush();
  return out;
}

std::optional<QByteArray> URLDecodeB2(const QString& text) {
  QByteArray out;
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text[i];
    if (c == QLatin1Char('%')) {
      const QStringView digits = QStringView(text).mid(i + 1, 2);
      const int value = hexValue(digits);
      if (value < 0) return std::nullopt;
      out.append(char(value));
      i += 1 + digits.size();
    } else {
      out.append(c == QLatin1Char('+') ? char(32) : char(c.unicode() & 0xFF));
      ++i;
    }
  }
  return out;
}

}  // namespace kestrune
