/*
 * Checks the conversion between bytes and Unicode text under a selectable code page. The page is
 * state shared by the conversion functions: a test sets it with setCurrent, or through a registry
 * value followed by reload, and later conversions follow it. Literal byte and text pairs pin down
 * single pages, while loops over all 256 byte values compare whole texts with the answers of
 * charOf and byteOf. Each test holds a scoped machine root, so the registry it sees starts without
 * a page setting.
 */
#include <gtest/gtest.h>

#include "TestPrinters.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "support/ProblemCapture.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {
// The byte at index i has the value i, so a position in the array is also the byte's number. From
// 128 on, char(i) may be negative, but the bit pattern is the same.
QByteArray allBytes() {
  QByteArray b;
  for (int i = 0; i < 256; ++i) b.append(char(i));
  return b;
}
}  // namespace

TEST(CodePage, Windows1252HighRangeAndRoundTrip) {
  test::ScopedMachineRoot root;
  EXPECT_EQ(codepage::current(), 1252);  // default without a registry value
  // 0x80..0x9F: the 27 defined characters, and the 5 undefined bytes as the C1 control of the same number.
  const char16_t expected[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  // Subtracting 0x80 turns the byte into a table index: 0x80 reads expected[0], the euro sign, and
  // 0x81 reads expected[1], U+0081.
  for (int b = 0x80; b <= 0x9F; ++b) {
    EXPECT_EQ(codepage::charOf(uchar(b)).unicode(), expected[b - 0x80]) << b;
    EXPECT_EQ(codepage::byteOf(QChar(expected[b - 0x80])), b);
  }
  const QByteArray bytes = allBytes();
  // This holds for all bytes only because the five undefined ones decode to characters that byteOf
  // can turn back.
  EXPECT_EQ(codepage::fromUnicode(codepage::toUnicode(bytes)), bytes);
  EXPECT_EQ(codepage::fromUnicode(QStringLiteral("€ café Ж ✓")), QByteArray("\x80 caf\xE9 ? ?"));
  // The single-character lookup answers -1 for a missing character, so a caller can tell it from a
  // real question mark, which the whole-text conversion writes instead.
  EXPECT_EQ(codepage::byteOf(QChar(0x0416)), -1);
}

TEST(CodePage, TheRegistrySettingChoosesThePage) {
  struct Case {
    quint32 cp;
    QString text;
    QByteArray bytes;
  };
  // Some byte strings are split, or spell a letter as \x64, because a hex escape takes in all hex
  // digits after it: "\x9Fe" would be read as one number. Page 932 is the double-byte case, where
  // one character fills two bytes, 0x93 0xFA.
  const Case cases[] = {
      {65001, QStringLiteral("Grüße €"),
       QByteArray("Gr\xC3\xBC\xC3\x9F"
                  "e \xE2\x82\xAC")},
      {1251, QStringLiteral("Жук Ђ €"), QByteArray("\xC6\xF3\xEA \x80 \x88")},
      {1250, QStringLiteral("Łódź"), QByteArray("\xA3\xF3\x64\x9F")},
      {28591, QStringLiteral("café"), QByteArray("caf\xE9")},
      {932, QStringLiteral("日本 x"), QByteArray("\x93\xFA\x96\x7B x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    test::ScopedMachineRoot root;
    ASSERT_TRUE(Registry::instance().setDword(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"),
                                              QStringLiteral("CodePage"), c.cp));
    // The value has just been written to the registry; reload takes it over before the page is
    // asked for.
    codepage::reload();
    EXPECT_EQ(codepage::current(), int(c.cp));
    EXPECT_TRUE(codepage::supported(int(c.cp)));
    EXPECT_EQ(codepage::fromUnicode(c.text), c.bytes);
    EXPECT_EQ(codepage::toUnicode(c.bytes), c.text);
    // A character the page cannot hold becomes "?" (as with Windows), never a control byte.
    EXPECT_EQ(codepage::fromUnicode(QStringLiteral("\U0001F600")),
              c.cp == 65001 ? QByteArray("\xF0\x9F\x98\x80") : "?");
  }
  test::ScopedMachineRoot root;
  codepage::setCurrent(1251);
  const QByteArray bytes = allBytes();
  QByteArray defined;
  // Bytes that decode to the replacement character share that one character and could not be told
  // apart on the way back, so they stay out of the round trip.
  for (char b : bytes)
    if (codepage::charOf(uchar(b)) != QChar(QChar::ReplacementCharacter)) defined.append(b);
  EXPECT_GE(defined.size(), 255);  // 0x98 is the one byte Windows-1251 leaves undefined
  EXPECT_EQ(codepage::fromUnicode(codepage::toUnicode(defined)), defined);
  EXPECT_EQ(codepage::byteOf(QChar(0x0416)), 0xC6);

  test::ProblemCapture problems;
  // The capture is created before the page is set, so a report from setting it or from converting
  // with it counts towards the single one expected.
  codepage::setCurrent(12345);
  EXPECT_FALSE(codepage::supported(12345));
  EXPECT_EQ(codepage::fromUnicode(QStringLiteral("€")), QByteArray("\x80"));  // falls back to 1252
  EXPECT_EQ(problems.problems.size(), 1);
}

TEST(CodePage, FileWithAUtf8MarkIsUtf8WhateverThePage) {
  test::ScopedMachineRoot root;
  codepage::setCurrent(1252);
  // The mark outranks page 1252 and is not part of the text. Read as 1252, the bytes C3 BC would
  // give two characters instead of ü.
  EXPECT_EQ(codepage::decodeFile("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                 "e"),
            QStringLiteral("Grüße"));
  EXPECT_EQ(codepage::decodeFile("Gr\xFC\xDF"
                                 "e"),
            QStringLiteral("Grüße"));
  codepage::setCurrent(65001);
  EXPECT_EQ(codepage::decodeFile("\xEF\xBB\xBF\xE2\x82\xAC"), QStringLiteral("€"));
  // A file holding nothing but the mark is empty text, not a text of one invisible character.
  EXPECT_EQ(codepage::decodeFile("\xEF\xBB\xBF"), QString());
}

// Whole texts are converted in blocks and through tables; they must give, on every single-byte
// page, exactly what the page gives each byte and each character alone (charOf, byteOf), also
// amid ASCII and after a surrogate pair.
TEST(CodePage, WholeTextsAgreeWithEachCharacterOnEverySingleBytePage) {
  test::ScopedMachineRoot root;
  const int pages[] = {1252,  28591, 437,   737,   775,   850,   852,   855,   857,   860,   861,   862,   863,
                       865,   866,   869,   874,   1250,  1251,  1253,  1254,  1255,  1256,  1257,  1258,  10000,
                       20127, 20866, 21866, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605};
  const QByteArray bytes = allBytes();
  QString units;
  // A surrogate alone is no character, so the 2048 of them are left out and 63488 units remain.
  for (int u = 0; u < 0x10000; ++u)
    if (!QChar::isSurrogate(char16_t(u))) units.append(QChar(char16_t(u)));
  for (int cp : pages) {
    SCOPED_TRACE(cp);
    codepage::setCurrent(cp);
    ASSERT_TRUE(codepage::supported(cp));
    // The prefix is 12 characters long, so byte b is expected at index 12 + b.
    const QString text = codepage::toUnicode(QByteArray("plain ascii ") + bytes);
    ASSERT_EQ(text.size(), 12 + 256);
    for (int b = 0; b < 256; ++b) ASSERT_EQ(text[12 + b], codepage::charOf(uchar(b))) << b;
    // The leading pair is two UTF-16 units but one character, so it yields a single "?" and unit i
    // lands at index 1 + i. Two question marks would shift all that follows.
    const QByteArray back = codepage::fromUnicode(QStringLiteral("\U0001F600") + units);
    ASSERT_EQ(back.size(), 1 + units.size());
    EXPECT_EQ(back[0], '?');
    for (qsizetype i = 0; i < units.size(); ++i) {
      const int b = codepage::byteOf(units[i]);
      ASSERT_EQ(back[1 + i], b < 0 ? '?' : char(b)) << int(units[i].unicode());
    }
    EXPECT_EQ(codepage::toUnicode("ascii only"), QStringLiteral("ascii only"));
    EXPECT_EQ(codepage::fromUnicode(QStringLiteral("ascii only")), QByteArray("ascii only"));
  }
}
