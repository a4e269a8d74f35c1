/*
 * Checks the GeneralTools helpers for fields, escapes, scrambling, key filters, numbers, log files
 * and the instance lock. Where a helper writes text that another reads, the test sends it through
 * both: EscapeText with DecodeEscapes, SetParameterValue with GetParameterValueEx, and
 * ScrambleText with itself. Tests that depend on the code page or on files hold a
 * ScopedMachineRoot, and the log test also fixes the shared Clock and releases it before reading
 * the file. The instance test has no root of its own and takes the folder from the environment.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "support/TestSupport.h"

using namespace kestrune;
namespace GT = kestrune::GeneralTools;

namespace {

// Positions count from 1, and the fourth argument receives the place of the delimiter, or 0 when
// the field runs to the end of the text. In "abc>def" the first field gives 4, so the next one
// starts at 5. The two flags skip leading delimiters and ignore case when matching the delimiter.
TEST(GeneralToolsExtractField, StartDelimiterAndFlags) {
  int found = -1;
  EXPECT_EQ(GT::ExtractField(QStringLiteral("abc>def"), 1, QStringLiteral(">"), &found), QStringLiteral("abc"));
  EXPECT_EQ(found, 4);
  EXPECT_EQ(GT::ExtractField(QStringLiteral("abc>def"), 5, QStringLiteral(">"), &found), QStringLiteral("def"));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(GT::ExtractField(QStringLiteral("lang-44-English"), 6, QStringLiteral("-"), &found), QStringLiteral("44"));
  // "####" pieces: adjacent separators give an empty piece.
  EXPECT_EQ(GT::ExtractField(QStringLiteral("A########B"), 6, QStringLiteral("####"), &found, false, true), QString());
  // The first separator covers positions 2 to 5, so the second begins right at the start position,
  // 6, and the piece before it is empty.
  EXPECT_EQ(found, 6);
  // Leading delimiters skipped: the first word of " LOG x".
  EXPECT_EQ(GT::ExtractField(QStringLiteral("  LOG x"), 1, QStringLiteral(" "), &found, true, true),
            QStringLiteral("LOG"));
  // The two leading blanks are skipped but still counted: LOG covers 3 to 5 and the blank after it
  // is at 6.
  EXPECT_EQ(found, 6);
  EXPECT_EQ(GT::ExtractField(QStringLiteral("aXb"), 1, QStringLiteral("x"), &found, false, true), QStringLiteral("a"));
  EXPECT_EQ(GT::ExtractField(QStringLiteral("aXb"), 1, QStringLiteral("x"), &found, false, false),
            QStringLiteral("aXb"));
  // A start position past the end gives an empty field and no error.
  EXPECT_EQ(GT::ExtractField(QStringLiteral("abc"), 9, QStringLiteral("x"), &found), QString());
}

// The round trip depends on the opening brace being escaped as well, and on decoding making a
// single pass: "{7B}41}" must stop at "{41}", or typed text that looks like an escape would
// change. Braces that form no valid escape are left as they are, where DecodeHexEscapes removes
// them.
TEST(GeneralToolsEscapes, EscapeTextRoundTripsThroughDecodeEscapes) {
  test::ScopedMachineRoot root;
  const QString typed = QStringLiteral("He said \"hi\", {ok}\r\n\tTab \u00e9\u20ac");
  const QString escaped = GT::EscapeText(typed);
  EXPECT_FALSE(escaped.contains(QLatin1Char('"')));
  EXPECT_FALSE(escaped.contains(QLatin1Char(',')));
  EXPECT_FALSE(escaped.contains(QLatin1Char('\r')));
  EXPECT_TRUE(escaped.contains(QStringLiteral("{22}")));
  EXPECT_EQ(GT::DecodeEscapes(escaped), typed);
  EXPECT_EQ(GT::DecodeEscapes(QStringLiteral("TA=1{0D}{0a}")), QStringLiteral("TA=1\r\n"));
  EXPECT_EQ(GT::DecodeEscapes(QStringLiteral("{7B}41} {zz} {1")), QStringLiteral("{41} {zz} {1"));  // one pass
  EXPECT_EQ(GT::MakePrintable(QStringLiteral("Song\r\n\x01!")), QStringLiteral("Song{0D}{0A}{01}!"));
}

// Quotes and opening braces in the value are escaped because the parser would act on them. The
// comma and the closing brace stay plain, since they mean nothing special inside a quoted value.
TEST(GeneralToolsEscapes, SetParameterValueSurvivesTheParameterParser) {
  const QString value = QStringLiteral("Now \"Live\" {at} 5, ok");
  QString line = QStringLiteral(" /Post");
  line = GT::SetParameterValue(line, QStringLiteral("/AppAuthRef"), QStringLiteral("HH1"), QStringLiteral("="), true,
                               QStringLiteral(" "));
  line = GT::SetParameterValue(line, QStringLiteral("/Message"), value, QStringLiteral("="), true, QStringLiteral(" "));
  EXPECT_EQ(line, QStringLiteral(" /Post /AppAuthRef=\"HH1\" /Message=\"Now {22}Live{22} {7B}at} 5, ok\""));
  EXPECT_EQ(GetParameterValueEx(line, QStringLiteral("/Message"), QStringLiteral("="), true, QStringLiteral(" "), true),
            value);
  // With the quoting flag off the value is added as it is. The parameter parser ends an unquoted
  // value at the blank, so it would read this one back as "a".
  EXPECT_EQ(GT::SetParameterValue(QStringLiteral("x"), QStringLiteral("k"), QStringLiteral("a b"), QStringLiteral("="),
                                  false, QStringLiteral(" ")),
            QStringLiteral("x k=a b"));
}

// The same call scrambles and restores, so applying it twice must give the original. The samples
// cover empty text, punctuation, characters outside ASCII, a tab and a long run of one letter.
TEST(GeneralToolsScramble, ReversibleAndPrintable) {
  const QString passwords[] = {QString(), QStringLiteral("secret"), QStringLiteral("p@ss w0rd!~ {x} \"q\""),
                               QStringLiteral("\u00e9t\u00e9\tx"), QString(200, QLatin1Char('a'))};
  for (const QString& p : passwords) {
    const QString stored = GT::ScrambleText(p, true);
    EXPECT_EQ(GT::ScrambleText(stored, true), p);
    EXPECT_EQ(stored.size(), p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
      const ushort c = p[i].unicode();
      // Printable ASCII must stay in the range 32 to 126. Other characters, such as the tab, are
      // held only to the round trip and the equal length.
      if (c >= 32 && c <= 126) {
        EXPECT_TRUE(stored[i].unicode() >= 32 && stored[i].unicode() <= 126);
      }
    }
  }
  EXPECT_NE(GT::ScrambleText(QStringLiteral("secret"), true), QStringLiteral("secret"));
  // The stored form is pinned: passwords already in the registry must keep reading back.
  EXPECT_EQ(GT::ScrambleText(QStringLiteral("secret pw!"), true), QStringLiteral("=\"O7=yZPgC"));
  // Equal letters at neighbouring positions come out different, so the result depends on the
  // position as well as on the character.
  EXPECT_NE(GT::ScrambleText(QStringLiteral("aaaa")).at(0), GT::ScrambleText(QStringLiteral("aaaa")).at(1));
}

// The filter returns the key when it is allowed and 0 when it is refused. Mode 1 takes digits but
// must also pass the control codes 8, 9, 3 and 22 (backspace, tab, Ctrl+C and Ctrl+V), or editing
// and pasting would stop working in the field.
TEST(GeneralToolsKeys, FilterKeyAsciiModes) {
  for (int k : {int('0'), int('9'), 8, 9, 3, 22}) EXPECT_EQ(GT::FilterKeyAscii(k, 1), k) << k;
  for (int k : {int('a'), int('.'), int(' '), int('-')}) EXPECT_EQ(GT::FilterKeyAscii(k, 1), 0) << k;
  for (int k : {int('a'), int('Z'), int('5'), int('.'), int('_'), int('-'), 8})
    EXPECT_EQ(GT::FilterKeyAscii(k, 2), k) << k;
  for (int k : {int(' '), int('/'), int('?'), int('&')}) EXPECT_EQ(GT::FilterKeyAscii(k, 2), 0) << k;
  EXPECT_EQ(GT::FilterKeyAscii(' ', 0), ' ');
  EXPECT_TRUE(GT::IsCharacterOfType(QStringLiteral("7"), 1));
  EXPECT_FALSE(GT::IsCharacterOfType(QStringLiteral("a"), 1));
  // These are the characters that a URL can carry without percent encoding.
  for (const char* c : {"a", "Z", "0", "-", "_", ".", "~"})
    EXPECT_TRUE(GT::IsCharacterOfType(QString::fromLatin1(c), 2));
  for (const char* c : {" ", "&", "=", "%", "/"}) EXPECT_FALSE(GT::IsCharacterOfType(QString::fromLatin1(c), 2));
}

TEST(GeneralToolsNumbers, PaddingClampingHexColoursAndDurations) {
  EXPECT_EQ(GT::PadLeft(QStringLiteral("123"), 10), QStringLiteral("       123"));
  EXPECT_EQ(GT::PadLeft(QStringLiteral("3:25"), 8, QStringLiteral("0")), QStringLiteral("00003:25"));
  // PadLeft returns text that is already too long unchanged, whereas PadText cuts it to the width.
  EXPECT_EQ(GT::PadLeft(QStringLiteral("12345"), 3), QStringLiteral("12345"));
  EXPECT_EQ(GT::PadText(QStringLiteral("ab"), 4, QStringLiteral("*")), QStringLiteral("ab**"));
  EXPECT_EQ(GT::PadText(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
  EXPECT_EQ(GT::Clamp(25, 1, 20), 20);
  EXPECT_EQ(GT::Clamp(-3, 1, 20), 1);
  EXPECT_EQ(GT::Clamp(5, -1, -1), -1);
  EXPECT_EQ(GT::MaxLong(0, -4), 0);
  EXPECT_EQ(GT::ToHex(10, 2), QStringLiteral("0A"));
  // The second argument is a minimum number of digits, so a larger value is not cut.
  EXPECT_EQ(GT::ToHex(0x1F4, 2), QStringLiteral("1F4"));
  int r, g, b;
  // Red is in the lowest byte and blue in the third, the reverse of the usual RRGGBB reading.
  GT::SplitColour(0x2B2C2D, r, g, b);
  EXPECT_EQ(r, 0x2D);
  EXPECT_EQ(g, 0x2C);
  EXPECT_EQ(b, 0x2B);
  // Each colon multiplies what stands before it by 60: "00003:25" is 3 * 60 + 25 = 205, and
  // "01:02:03" is 3723. Without a colon the number is plain seconds, and text with no number gives
  // 0.
  const struct {
    const char* text;
    int format;
    double seconds;
  } durations[] = {{"00003:25", 2, 205}, {"01:02:03", 2, 3723}, {"00000205", 2, 205}, {"0003:25.5", 2, 205.5},
                   {"", 2, 0},           {"12.5", 1, 12.5},     {"abc", 2, 0}};
  for (const auto& d : durations)
    EXPECT_DOUBLE_EQ(GT::ParseDuration(QString::fromLatin1(d.text), d.format), d.seconds) << d.text;
  // Leading blanks are skipped and reading stops at the first character that can't continue the
  // number; when none was read the result is 0.
  EXPECT_DOUBLE_EQ(GT::Val(QStringLiteral("  -12.5abc")), -12.5);
  EXPECT_DOUBLE_EQ(GT::Val(QStringLiteral("(44")), 0);
}

TEST(GeneralToolsFiles, AppendToFileAddsTimeStampedEntries) {
  test::ScopedMachineRoot root;
  // The fixed time makes the stamp predictable. The checks up to release() are all EXPECT, so a
  // failing one doesn't leave the clock fixed for later tests.
  Clock::setFixed(QDateTime(QDate(2026, 1, 2), QTime(9, 8, 7)));
  const QString file = root.path() + QStringLiteral("/log/2026-01-02.log");
  EXPECT_FALSE(GT::AppendToFile(file, true, QStringLiteral("x")));  // the folder is not made
  QDir().mkpath(root.path() + QStringLiteral("/log"));
  EXPECT_TRUE(GT::AppendToFile(file, true, QStringLiteral("Now \u00e9")));
  EXPECT_TRUE(GT::AppendToFile(file, false, QStringLiteral("plain")));
  Clock::release();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Each entry ends in CR LF, the stamp holds the time without the date, and the accented letter
  // is written as the single code page byte E9, not as UTF-8.
  EXPECT_EQ(f.readAll(), QByteArray("09:08:07 Now \xe9\r\nplain\r\n"));
}

TEST(GeneralToolsInstance, HoldsTheInstanceLockForTheRun) {
  EXPECT_FALSE(GT::AppAlreadyRunning());
  EXPECT_FALSE(GT::AppAlreadyRunning());  // the lock stays ours: asking again is no second copy
  // The lock file names this process, so another copy started now finds it held.
  QFile lock(QString::fromUtf8(qgetenv("KESTRUNE_ROOT")) + QStringLiteral("/OlvaneKIV4.lock"));
  ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
  // The first line of the lock file is the process number. Text that is no number converts to 0,
  // which can't match a running process.
  EXPECT_EQ(lock.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());
}

}  // namespace
