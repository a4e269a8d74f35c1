/*
 * Checks how a text field is cut out of a source string, written into a destination and kept in an
 * ini section, and how a modifier wraps and recognises a value. Raw strings may carry hex escapes
 * such as {3D} for "="; the raw getters return them as written, while Prefix and Suffix return
 * them decoded. GetField also leaves the positions of its last match in the field, so they are
 * read after the call. Saved definitions are read back into a fresh object, so that equal values
 * can only come from the file.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "common/DateTimeTools.h"
#include "support/TestSupport.h"
#include "templates/cTextField.h"
#include "templates/cTextFieldModifier.h"

namespace kestrune {
namespace {

// One row of the GetField table; a 0 or an empty string leaves that setting out. For "b\nc" in
// "a\nb\nc" the positions are 3 and 6: counted from 1, with the end one past the value. Rows that
// fall back to the default expect a lastEnd of 0, while lastStart may still hold the start that
// was tried, such as 5 for "abc".
struct FieldCase {
  const char* what;
  int line, start, length, cell, correctCase;
  const char* prefix;
  const char* suffix;
  const char* source;
  const char* expected;  // "<default>" for the default
  int lastStart, lastEnd;
};

TEST(cTextField, GetFieldTable) {
  // A suffix counts only within the length: start 3 and length 5 cover "cdeXg", so the X ends the
  // value, while the "|" after "abcdef" lies outside a length of 4 and gives the default. Entities
  // stay as they are unless the text holds a closing tag, and the positions refer to the text
  // before conversion, hence an end of 23 for a source of 22 characters.
  const FieldCase cases[] = {
      {"empty source", 1, 0, 0, 0, 0, "", "", "", "<default>", 0, 0},
      {"line beyond the text", 3, 0, 0, 0, 0, "", "", "a\nb", "<default>", 0, 0},
      {"start beyond the text", 0, 5, 0, 0, 0, "", "", "abc", "<default>", 5, 0},
      {"line 2 runs to the end", 2, 0, 0, 0, 0, "", "", "a\nb\nc", "b\nc", 3, 6},
      {"prefix ignores case", 0, 0, 0, 0, 0, "artist=", "", "ARTIST=Abba", "Abba", 8, 12},
      {"suffix beyond the length", 0, 1, 4, 0, 0, "", "|", "abcdef|x", "<default>", 1, 0},
      {"suffix at the first character", 0, 1, 0, 0, 0, "", "|", "|abc", "<default>", 1, 0},
      {"only a length", 0, 0, 3, 0, 0, "", "", "abcdef", "<default>", 0, 0},
      {"start, length and suffix", 0, 3, 5, 0, 0, "", "X", "abcdeXgh", "cde", 3, 6},
      {"html stays without a closing tag", 0, 1, 0, 0, 0, "", "", "Tom &amp; Jerry", "Tom &amp; Jerry", 1, 16},
      {"html to text", 0, 1, 0, 0, 0, "", "", "<b>Tom</b> &amp; Jerry", "Tom & Jerry", 1, 23},
      {"second table cell", 0, 0, 0, 2, 0, "", "", "<TD>a</TD><td class=x>b</td>", "b", 23, 24},
      {"missing cell", 0, 0, 0, 3, 0, "", "", "<td>a</td>", "<default>", 0, 0},
      {"proper case", 0, 1, 0, 0, 3, "", "", "the BEATLES", "The Beatles", 1, 12},
      {"upper case", 0, 1, 0, 0, 1, "", "", "abc", "ABC", 1, 4},
      {"line then prefix", 2, 0, 0, 0, 0, "t=", "\r", "x\r\nt=Title\r\n", "Title", 7, 12},
  };
  for (const FieldCase& c : cases) {
    cTextField f;
    f.LineNumber = c.line;
    f.Start = c.start;
    f.Length = c.length;
    f.HTMLCellNumber = c.cell;
    f.CorrectCase = c.correctCase;
    f.SetRawPrefix(QString::fromLatin1(c.prefix));
    f.SetRawSuffix(QString::fromLatin1(c.suffix));
    const QString got = f.GetField(QString::fromLatin1(c.source), QStringLiteral("<default>"));
    EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.what;
    EXPECT_EQ(f.LastStartPosition(), c.lastStart) << c.what;
    EXPECT_EQ(f.LastEndPosition(), c.lastEnd) << c.what;
  }
}

TEST(cTextField, ReplacementsAndSettings) {
  cTextField f;
  EXPECT_FALSE(f.HasSettings());
  EXPECT_EQ(f.PadChar(), QStringLiteral(" "));
  EXPECT_EQ(f.AddToReplaceWithSpaces(QString()), 0);
  // The empty entry was answered with 0, which is also the index of the first real entry below, so
  // only the list shows that nothing was added.
  EXPECT_TRUE(f.ReplaceWithSpaces().isEmpty());
  EXPECT_EQ(f.AddToReplaceWithSpaces(QStringLiteral("{09}")), 0);
  EXPECT_EQ(f.AddToReplaceWithSpaces(QStringLiteral("_")), 1);
  f.Start = 1;
  EXPECT_EQ(f.GetField(QStringLiteral("a\tb_c"), QString()), QStringLiteral("a b c"));
  cTextField suffixOnly;
  suffixOnly.SetRawSuffix(QStringLiteral("x"));
  EXPECT_TRUE(suffixOnly.HasSettings());
  // A suffix alone counts as a setting but gives no place to start, so the default comes back
  // although "x" is in the text.
  EXPECT_EQ(suffixOnly.GetField(QStringLiteral("abxc"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(cTextField, ReadsAndWritesItsIniDefinition) {
  test::ScopedMachineRoot root;
  const QString ini = root.path() + QStringLiteral("/Generic.ini");
  QFile file(ini);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QByteArray longValue(300, 'p');
  file.write(
      "[KIVSource]\r\nItemTitle.LineNumber=2\r\nItemTitle.Start=-4\r\nItemTitle.Prefix=t{3D}\r\n"
      "ItemTitle.Suffix=" +
      longValue + "\r\nItemTitle.ReplaceWithSpaces={09},_\r\nItemTitle.padChar=.\r\n");
  file.close();

  cTextField f;
  EXPECT_FALSE(f.ReadFromConfigFile(ini, QStringLiteral("KIVSource"), QString()));
  EXPECT_TRUE(f.ReadFromConfigFile(ini, QStringLiteral("KIVSource"), QStringLiteral("ItemTitle")));
  EXPECT_EQ(f.LineNumber, 2);
  EXPECT_EQ(f.Start, 0);  // not above 0: left as it was
  EXPECT_EQ(f.FieldType, QStringLiteral("Text"));
  EXPECT_EQ(f.RawPrefix(), QStringLiteral("t{3D}"));
  EXPECT_EQ(f.Prefix(), QStringLiteral("t="));
  // The ini holds 300 characters; reading keeps the first 255.
  EXPECT_EQ(f.RawSuffix().size(), 255);
  EXPECT_EQ(f.ReplaceWithSpaces(), QStringList({QStringLiteral("{09}"), QStringLiteral("_")}));
  EXPECT_EQ(f.PadChar(), QStringLiteral("."));

  f.WriteToConfigFile(ini, QStringLiteral("Copy"), QStringLiteral("T"));
  cTextField back;
  EXPECT_TRUE(back.ReadFromConfigFile(ini, QStringLiteral("Copy"), QStringLiteral("T")));
  EXPECT_EQ(back.LineNumber, 2);
  EXPECT_EQ(back.RawPrefix(), f.RawPrefix());
  EXPECT_EQ(back.RawSuffix(), f.RawSuffix());
  EXPECT_EQ(back.ReplaceWithSpaces(), f.ReplaceWithSpaces());
  EXPECT_EQ(back.RawPadChar(), QStringLiteral("."));
}

TEST(cTextField, SetFieldWritesAtTheFieldsPlace) {
  cTextField f;
  f.LineNumber = 2;
  f.Start = 3;
  f.Length = 4;
  f.SetRawPadChar(QStringLiteral("-"));
  QString dest = QStringLiteral("first");
  EXPECT_TRUE(f.SetField(dest, QStringLiteral("ab")));
  EXPECT_EQ(dest, QStringLiteral("first\r\n--ab--"));

  cTextField number;
  number.Start = 1;
  number.FieldType = QStringLiteral("number");
  number.FieldFormat = QStringLiteral("0.00");
  QString n;
  EXPECT_TRUE(number.SetField(n, 3.14159));
  EXPECT_EQ(n, QStringLiteral("3.14"));

  cTextField sdate;
  sdate.FieldType = QStringLiteral("sdate");
  sdate.FieldFormat = QStringLiteral("yyyy-mm-dd hh:nn");
  QString d = QStringLiteral("x");
  EXPECT_FALSE(sdate.SetField(d, QStringLiteral("not a stamp")));
  EXPECT_EQ(d, QStringLiteral("x"));
  // A QDateTime is refused just like the text above; the value made by DateToTimeStamp is
  // accepted.
  EXPECT_FALSE(sdate.SetField(d, QDateTime(QDate(2026, 12, 18), QTime(9, 5))));
  EXPECT_TRUE(sdate.SetField(
      d, QVariant::fromValue(DateTimeTools::DateToTimeStamp(QDateTime(QDate(2026, 12, 18), QTime(9, 5))))));
  // With neither a line nor a start set, the value goes after the text already there.
  EXPECT_EQ(d, QStringLiteral("x2026-12-18 09:05"));

  cTextField cell;
  cell.HTMLCellNumber = 1;
  EXPECT_FALSE(cell.SetField(d, QStringLiteral("v")));
}

TEST(cTextFieldModifier, WrapsAndMatches) {
  cTextFieldModifier m;
  EXPECT_EQ(m.ProcessField(QStringLiteral("v")), QStringLiteral("v"));
  EXPECT_TRUE(m.MatchesField(QStringLiteral("anything")));
  m.SetRawPrefix(QStringLiteral("{3C}b{3E}"));
  m.SetRawSuffix(QStringLiteral("{3C}/b{3E}"));
  EXPECT_EQ(m.Prefix(), QStringLiteral("<b>"));
  EXPECT_EQ(m.ProcessField(QStringLiteral("x")), QStringLiteral("<b>x</b>"));
  EXPECT_TRUE(m.MatchesField(QStringLiteral("<B>x</B>")));
  EXPECT_FALSE(m.MatchesField(QStringLiteral("<b>x")));
  cTextFieldModifier overlap;
  overlap.SetRawPrefix(QStringLiteral("ab"));
  overlap.SetRawSuffix(QStringLiteral("b"));
  // The single "b" serves both as the end of the prefix and as the suffix, so two characters match
  // although prefix and suffix have three between them.
  EXPECT_TRUE(overlap.MatchesField(QStringLiteral("ab")));

  test::ScopedMachineRoot root;
  const QString ini = root.path() + QStringLiteral("/m.ini");
  m.WriteToConfigFile(ini, QStringLiteral("S"), QStringLiteral("Title"));
  cTextFieldModifier back;
  back.ReadFromConfigFile(ini, QStringLiteral("S"), QStringLiteral("Title"));
  EXPECT_EQ(back.RawPrefix(), m.RawPrefix());
  EXPECT_EQ(back.Suffix(), QStringLiteral("</b>"));
}

}  // namespace
}  // namespace kestrune
