// The URL coders (program code page Windows-1252).
#include <gtest/gtest.h>

#include "common/UrlCoding.h"
#include "outputs/file/WinInet.h"
#include "platform/CodePage.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

struct CodePage1252 {
  CodePage1252() { codepage::setCurrent(1252); }
  ~CodePage1252() { codepage::reload(); }
};

TEST(UrlCoding, Encoders) {
  CodePage1252 cp;
  struct Case {
    QString in;
    const char* urlEncode;        // ReplaceSpaces True
    const char* urlEncodeBlanks;  // ReplaceSpaces False
    const char* urlEncode2;
  } cases[] = {
      {QStringLiteral("Az09-_.~"), "Az09-_.~", "Az09-_.~", "Az09%2D%5F%2E%7E"},
      {QStringLiteral("a b&c=d"), "a+b%26c%3Dd", "a b%26c%3Dd", "a+b%26c%3Dd"},
      {QStringLiteral("caf\u00e9 \u20ac"), "caf%E9+%80", "caf%E9 %80", "caf%E9+%80"},
      {QStringLiteral("100%/?#+"), "100%25%2F%3F%23%2B", "100%25%2F%3F%23%2B", "100%25%2F%3F%23%2B"},
      {QStringLiteral("\r\n"), "%0D%0A", "%0D%0A", "%0D%0A"},
      {QString(), "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.toStdString());
    EXPECT_EQ(URLEncode(c.in, true), QString::fromLatin1(c.urlEncode));
    EXPECT_EQ(URLEncode(c.in, false), QString::fromLatin1(c.urlEncodeBlanks));
    EXPECT_EQ(URLEncode2(c.in), QString::fromLatin1(c.urlEncode2));
  }
  // Byte by byte, digits are encoded too.
  EXPECT_EQ(URLEncodeB2(QByteArray("aZ 1-\xE9\x00", 7)), QStringLiteral("aZ+%31%2D%E9%00"));
  // The class's members give the same.
  cWinINET ftp;
  EXPECT_EQ(ftp.URLEncode(QStringLiteral("a b"), true), QStringLiteral("a+b"));
}

TEST(UrlCoding, Decoders) {
  CodePage1252 cp;
  struct Case {
    const char* in;
    QString out;
  } cases[] = {
      {"a+b%20c", QStringLiteral("a b c")},
      {"%41%42c", QStringLiteral("ABc")},
      {"caf%E9%80", QStringLiteral("caf\u00e9\u20ac")},
      {"abc%", QStringLiteral("abc%")},  // "%" at the very end stays
      {"%G1x", QStringLiteral("%G1x")},  // not hexadecimal: unchanged
      {"%4G", QStringLiteral("%4G")},
      {"x%4", QStringLiteral("x\u0004")},  // a single last digit gives its value
      {"%%41", QStringLiteral("%%41")},    // the second "%" is one of the two characters
      {"%2B+", QStringLiteral("+ ")},      // a decoded "+" stays a "+"
      {"", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(URLDecode2(QString::fromLatin1(c.in)), c.out);
  }
  EXPECT_EQ(URLDecodeB2(QStringLiteral("%41+b%E9%4")), QByteArray("A b\xE9\x04"));
  EXPECT_EQ(URLDecodeB2(QStringLiteral("\u20ac")), QByteArray("\xAC"));  // the low byte of the code
  EXPECT_FALSE(URLDecodeB2(QStringLiteral("%G1")).has_value());
  EXPECT_FALSE(URLDecodeB2(QStringLiteral("abc%")).has_value());
  // Round trips.
  const QString text = QStringLiteral("Now: Artist & Title \u00e9 100% \"live\"");
  EXPECT_EQ(URLDecode2(URLEncode(text, true)), text);
  EXPECT_EQ(URLDecode2(URLEncode2(text)), text);
}

TEST(UrlCoding, Utf8CodePageEncodesEveryByte) {
  codepage::setCurrent(65001);
  EXPECT_EQ(URLEncode(QStringLiteral("\u00e9\U0001F600"), true), QStringLiteral("%C3%A9%F0%9F%98%80"));
  EXPECT_EQ(URLDecode2(QStringLiteral("%C3%A9x%F0%9F%98%80")), QStringLiteral("\u00e9x\U0001F600"));
  codepage::reload();
}

}  // namespace
