/*
 * Runs the INI reader and writer on real files and compares values, name lists and exact bytes. A
 * test writes a file, reads it through the ini functions, then often changes one key and checks
 * that the rest of the file kept its bytes. The code page decides how a file without a UTF-8 mark
 * is decoded, so the fixture sets it before each test. A problem capture counts the reports made
 * along the way, which separates damage from lines that are merely passed over.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestPrinters.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "support/ProblemCapture.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

// The file is opened without text mode, so line ends, marks and null bytes reach the comparison
// unchanged.
QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}
// The data is on disk when this returns, because the file closes as it goes out of scope. A failed
// ASSERT here leaves only this helper; the calling test records the failure and goes on.
void writeAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

class IniFileTest : public ::testing::Test {
 protected:
  // Page 1252 makes the byte 0x80 in the sample files read as the euro sign, whatever page an
  // earlier test chose.
  void SetUp() override { codepage::setCurrent(1252); }
  // This runs before the members are destroyed, so the page is read again while the scoped root is
  // still in place.
  void TearDown() override { codepage::reload(); }
  test::ScopedMachineRoot root;
  // Must stay below root: members are initialised in order of declaration, and this one asks root
  // for its path.
  QString file = root.path() + QStringLiteral("/Generic.ini");
};

}  // namespace

TEST_F(IniFileTest, ReadsLikeGetPrivateProfileString) {
  // The key Title.Start stands in two sections with different values, so a lookup that ignored the
  // section would be noticed.
  writeAll(file,
           "; comment\r\n"
           "[KIVSource]\r\n"
           "  Title.Start = 5 \r\n"
           "Quoted=\"  spaced  \"\r\n"
           "Single='x'\r\n"
           "Unbalanced=\"x\r\n"
           "Empty=\r\n"
           "Digits=42abc\r\n"
           "Negative=-17 \r\n"
           "Words=abc\r\n"
           "Big=4294967297\r\n"
           "Eq=a=b\r\n"
           "[ Other ]\r\n"
           "Title.Start=9\r\n"
           "Euro=\x80 caf\xE9\r\n");
  struct Case {
    const char *section, *key, *def;
    // The size counts the terminating null, as in the Windows function: 3 leaves room for two
    // characters, so "42abc" comes back as "42", and 5 cuts "long default" to "long". A size of 0
    // gives an empty text.
    int buffer;
    const char* expected;
  };
  // Section and key match in either case. One matching pair of quotes is removed and the blanks
  // inside it stay, while a lone quote is kept as text. An empty value is a found value and gives
  // "", not the default; a default that is used loses its trailing blanks.
  const Case cases[] = {
      {"kivsource", "TITLE.START", "d", 256, "5"},
      {"KIVSource", "Quoted", "d", 256, "  spaced  "},
      {"KIVSource", "Single", "d", 256, "x"},
      {"KIVSource", "Unbalanced", "d", 256, "\"x"},
      {"KIVSource", "Empty", "d", 256, ""},
      {"KIVSource", "Missing", "default  ", 256, "default"},
      {"NoSuchSection", "Title.Start", "d", 256, "d"},
      {"other", "title.start", "d", 256, "9"},
      {"KIVSource", "Eq", "d", 256, "a=b"},
      {"KIVSource", "Digits", "d", 3, "42"},
      {"KIVSource", "Missing", "long default", 5, "long"},
      {"KIVSource", "Digits", "d", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini::getString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.def), file,
                             c.buffer),
              QString::fromUtf8(c.expected))
        << c.section << "/" << c.key << " buffer " << c.buffer;
  EXPECT_EQ(ini::getString(QStringLiteral("Other"), QStringLiteral("Euro"), {}, file), QStringLiteral("€ café"));

  struct IntCase {
    const char* key;
    int def, expected;
  };
  // Reading stops at the first character that is no digit, so "42abc" gives 42 and "abc" gives 0
  // rather than the default. The default serves a missing or empty value, where getString would
  // give "" for the empty one. 4294967297 is 2^32 + 1 and wraps to 1.
  const IntCase ints[] = {{"Title.Start", -1, 5}, {"Digits", -1, 42}, {"Negative", -1, -17}, {"Words", -1, 0},
                          {"Empty", 7, 7},        {"Missing", 7, 7},  {"Big", 0, 1},         {"Quoted", 3, 0}};
  for (const IntCase& c : ints)
    EXPECT_EQ(ini::getInt(QStringLiteral("KIVSource"), QString::fromUtf8(c.key), c.def, file), c.expected) << c.key;

  // Names come in file order and in the file's spelling, without the blanks inside "[ Other ]".
  EXPECT_EQ(ini::sectionNames(file), (QStringList{QStringLiteral("KIVSource"), QStringLiteral("Other")}));
  EXPECT_EQ(ini::keyNames(QStringLiteral("OTHER"), file),
            (QStringList{QStringLiteral("Title.Start"), QStringLiteral("Euro")}));
  // A missing file is treated like a missing key: the default comes back.
  EXPECT_EQ(ini::getString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("none"),
                           root.path() + QStringLiteral("/missing.ini")),
            QStringLiteral("none"));
}

TEST_F(IniFileTest, WritesLikeWritePrivateProfileString) {
  writeAll(file, "; keep me\r\n[General]\r\nListenPort=4000\r\nServiceCount=1\r\n\r\n[Service1]\r\nName=One\r\n");
  // The existing line is changed in place and keeps the file's spelling, ListenPort, although the
  // call names it in lower case.
  ASSERT_TRUE(ini::writeString(QStringLiteral("general"), QStringLiteral("listenport"), QStringLiteral("4001"), file));
  // A new key goes after the last key of its section, ahead of the blank line that separates it
  // from the next.
  ASSERT_TRUE(ini::writeString(QStringLiteral("General"), QStringLiteral("New"), QStringLiteral("x"), file));
  // A section that does not exist is added at the end, and the euro sign is written as the single
  // byte 0x80 of page 1252.
  ASSERT_TRUE(ini::writeString(QStringLiteral("Service2"), QStringLiteral("Name"), QStringLiteral("Zwei €"), file));
  // No value means delete the key. The section header stays, even with nothing left below it.
  ASSERT_TRUE(ini::writeString(QStringLiteral("Service1"), QStringLiteral("Name"), std::nullopt, file));
  // Deleting what is not there succeeds and adds no section.
  ASSERT_TRUE(ini::writeString(QStringLiteral("Nothing"), QStringLiteral("Name"), std::nullopt, file));
  EXPECT_EQ(readAll(file),
            "; keep me\r\n[General]\r\nListenPort=4001\r\nServiceCount=1\r\nNew=x\r\n\r\n[Service1]\r\n"
            "[Service2]\r\nName=Zwei \x80\r\n");
  // Without a key the whole section goes, header included.
  ASSERT_TRUE(ini::writeString(QStringLiteral("SERVICE1"), std::nullopt, std::nullopt, file));
  EXPECT_EQ(ini::sectionNames(file), (QStringList{QStringLiteral("General"), QStringLiteral("Service2")}));

  // A new file; a value with a line break cannot add keys or sections of its own.
  const QString fresh = root.path() + QStringLiteral("/services.ini");
  test::ProblemCapture problems;
  // The value is cut at its first line break, leaving "first". The call still succeeds, so the
  // report is the only sign that text was lost.
  ASSERT_TRUE(ini::writeString(QStringLiteral("S"), QStringLiteral("DefaultText"),
                               QStringLiteral("first\r\n[General]\r\nListenPort=1"), fresh));
  EXPECT_EQ(readAll(fresh), "[S]\r\nDefaultText=first\r\n");
  EXPECT_EQ(problems.problems.size(), 1);
  // No folder, no file.
  EXPECT_FALSE(ini::writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"),
                                root.path() + QStringLiteral("/no/such/folder/x.ini")));
}

TEST_F(IniFileTest, FindsTheFileWhateverTheCaseAndKeepsAUtf8File) {
  // The name differs from the fixture's path only in case, and both calls below are given the
  // fixture's path.
  const QString actual = root.path() + QStringLiteral("/GENERIC.INI");
  writeAll(actual, "\xEF\xBB\xBF[KIVSource]\r\nName=Grüße\r\n");
  EXPECT_EQ(ini::getString(QStringLiteral("KIVSource"), QStringLiteral("Name"), {}, file), QStringLiteral("Grüße"));
  // The mark at the start of the file decides the encoding of the write too: the euro sign becomes
  // E2 82 AC, not the 0x80 that page 1252 would give.
  ASSERT_TRUE(ini::writeString(QStringLiteral("KIVSource"), QStringLiteral("Other"), QStringLiteral("€"), file));
  EXPECT_FALSE(QFile::exists(file));  // the existing file was written, not a second one
  EXPECT_EQ(readAll(actual),
            "\xEF\xBB\xBF[KIVSource]\r\nName=Gr\xC3\xBC\xC3\x9F"
            "e\r\nOther=\xE2\x82\xAC\r\n");
}

// The UTF-8 decoder drops a byte-order mark at the start of a line; after a blank it is passed over
// the same way, or a write (which starts the line with the key) would rename the key.
TEST_F(IniFileTest, AByteOrderMarkAfterABlankMakesNoNameOfItsOwn) {
  // The mark stands at the start of the file, after a blank, at the start of a later line and
  // after a tab, before keys as well as section headers.
  writeAll(file,
           "\xEF\xBB\xBF[General]\r\n"
           " \xEF\xBB\xBFPort=4000\r\n"
           "\xEF\xBB\xBF"
           "Count=1\r\n"
           "\t\xEF\xBB\xBF[Service1]\r\n");
  EXPECT_EQ(ini::keyNames(QStringLiteral("General"), file), QStringList({"Port", "Count"}));
  EXPECT_EQ(ini::sectionNames(file), QStringList({"General", "Service1"}));
  ASSERT_TRUE(ini::writeString(QStringLiteral("General"), QStringLiteral("Port"), QStringLiteral("4001"), file));
  EXPECT_EQ(ini::getString(QStringLiteral("General"), QStringLiteral("Port"), {}, file), "4001");
  // Still two names: the write found the indented Port line and replaced it instead of adding a
  // second one.
  EXPECT_EQ(ini::keyNames(QStringLiteral("General"), file), QStringList({"Port", "Count"}));
}

TEST_F(IniFileTest, WhatTheWindowsFunctionsPassOverIsKeptAndNotDamage) {
  // "Early" precedes the first header and so belongs to no section. "[Broken" has no closing
  // bracket and opens none, so ServiceCount still counts as a key of General.
  const QByteArray lenient =
      "stray line before any section\r\n"
      "Early=before any section\r\n"
      "; comment\r\n"
      "[General]\r\n"
      "ListenPort=4000\r\n"
      "a line without equals\r\n"
      "[Broken\r\n"
      "ServiceCount=2\r\n";
  writeAll(file, lenient);
  test::ProblemCapture problems;
  EXPECT_EQ(ini::getInt(QStringLiteral("General"), QStringLiteral("ServiceCount"), 0, file), 2);
  EXPECT_EQ(ini::getString(QStringLiteral("General"), QStringLiteral("Early"), QStringLiteral("d"), file),
            QStringLiteral("d"));
  EXPECT_EQ(ini::keyNames(QStringLiteral("General"), file),
            (QStringList{QStringLiteral("ListenPort"), QStringLiteral("ServiceCount")}));
  // The write matters here, since a damaged file would be copied aside before being rewritten.
  ASSERT_TRUE(ini::writeString(QStringLiteral("General"), QStringLiteral("ListenPort"), QStringLiteral("4001"), file));
  EXPECT_TRUE(problems.problems.isEmpty()) << problems.problems.join('\n').toStdString();
  EXPECT_TRUE(QDir(root.path()).entryList({QStringLiteral("Generic.ini.damaged-*")}).isEmpty());
  QByteArray expected = lenient;
  EXPECT_EQ(readAll(file), expected.replace("ListenPort=4000", "ListenPort=4001"));
}

TEST_F(IniFileTest, DamagedFileIsReadReportedOnceAndCopiedAsideBeforeARewrite) {
  codepage::setCurrent(65001);  // so that bytes which are not UTF-8 count as damage
  // The null byte is appended as a single char, because a C string ends at its first null. The
  // last line has no line end, like a file that was cut off.
  const QByteArray damaged = QByteArray(
                                 "stray line before any section\r\n"
                                 "[General]\r\n"
                                 "ListenPort=4000\r\n"
                                 "garbage without equals\r\n"
                                 "bin") +
                             '\0' +
                             "ary=1\r\n"
                             "Bad=\xFF\xFE\r\n"
                             "[Broken\r\n"
                             "ServiceCount=2\r\n"
                             "Cut=trunc";
  writeAll(file, damaged);
  test::ProblemCapture problems;
  // Keys before and after the damaged lines are still found. Only Bad, whose bytes FF FE are not
  // UTF-8, falls back to its default.
  EXPECT_EQ(ini::getInt(QStringLiteral("General"), QStringLiteral("ListenPort"), 0, file), 4000);
  EXPECT_EQ(ini::getInt(QStringLiteral("General"), QStringLiteral("ServiceCount"), 0, file), 2);
  EXPECT_EQ(ini::getString(QStringLiteral("General"), QStringLiteral("Cut"), {}, file), QStringLiteral("trunc"));
  EXPECT_EQ(ini::getString(QStringLiteral("General"), QStringLiteral("Bad"), QStringLiteral("d"), file),
            QStringLiteral("d"));
  ASSERT_EQ(problems.problems.size(), 1);  // once, not on every read
  EXPECT_TRUE(problems.problems[0].contains(file));

  ASSERT_TRUE(ini::writeString(QStringLiteral("General"), QStringLiteral("ListenPort"), QStringLiteral("4001"), file));
  const QStringList copies = QDir(root.path()).entryList({QStringLiteral("Generic.ini.damaged-*")});
  ASSERT_EQ(copies.size(), 1);
  // The copy holds the bytes from before the write, the old port included.
  EXPECT_EQ(readAll(root.path() + QLatin1Char('/') + copies[0]), damaged);
  ASSERT_EQ(problems.problems.size(), 2);
  EXPECT_TRUE(problems.problems[1].contains(copies[0]));
  // Nothing else of the file changed; a second write does not copy the same damage again.
  QByteArray expected = damaged;
  expected.replace("ListenPort=4000", "ListenPort=4001");
  // The cut last line gains its missing line end in the rewrite, so a key added later starts on a
  // line of its own.
  expected += "\r\n";
  EXPECT_EQ(readAll(file), expected);
  ASSERT_TRUE(ini::writeString(QStringLiteral("General"), QStringLiteral("X"), QStringLiteral("1"), file));
  EXPECT_EQ(QDir(root.path()).entryList({QStringLiteral("Generic.ini.damaged-*")}).size(), 1);
  EXPECT_EQ(ini::getInt(QStringLiteral("General"), QStringLiteral("X"), 0, file), 1);
}
