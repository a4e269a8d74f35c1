/*
 * Exercises the general helpers for parameters, text, temporary files, COM ports, dates, INI
 * values and byte arrays through their public functions, mostly with fixed inputs and exact
 * results. The parameter, XML, proper-case and date tests work on plain values and need no setup.
 * The others create a ScopedMachineRoot first and keep it until the test ends, since the helpers
 * read the code page, registry and program folder as shared state. Files made by these tests go
 * under root.path(), apart from the one asked for with no folder name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "common/GeneralProcedures.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProgramIdentity.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

// Keys match in either case, while the value keeps its own. A missing key and a key with nothing
// after the assign sign both give an empty string, so a caller can't tell them apart from the
// result. The parser has to step over a quoted value as one unit: if it searched the raw text for
// the key, "/PLAYERS=9" inside the profile name would win over the real "/PLAYERS=4".
TEST(GetParameterValue, FindsKeysOnlyAsWholeWords) {
  const struct {
    const char* text;
    const char* key;
    const char* value;
  } cases[] = {
      {"/Profile=Studio /PLAYERS=4", "/profile", "Studio"},
      {"/PLAYERS=4 /Profile=Studio", "/Profile", "Studio"},
      {"/Profile=\"Studio One\" /X", "/Profile", "Studio One"},  // quoted, blanks kept
      {"/Profile=\"Studio One", "/Profile", "Studio One"},       // no closing quote: to the end
      {"/Profile=", "/Profile", ""},                             // assign at the very end
      {"/Profile=A /Profile=B", "/Profile", "A"},                // the first one
      {"X/Profile=A", "/Profile", ""},                           // inside a longer word
      {"PRESENTER=Bob SHOWPRESENTER=Al", "SHOWPRESENTER", "Al"},
      {"SHOWPRESENTER=Al", "PRESENTER", ""},
      {"Title=CaseKept", "TITLE", "CaseKept"},
      // A quoted value is passed over whole: a key inside it is part of the value.
      {"/Profile=\"Studio /PLAYERS=9\" /PLAYERS=4", "/PLAYERS", "4"},
      {"/Profile=\"Studio /PLAYERS=9\"", "/PLAYERS", ""},
      {"/Profile=\"Studio /PLAYERS=9", "/PLAYERS", ""},  // no closing quote: all of it
      {"/Profile=\"A\"B /PLAYERS=4", "/PLAYERS", "4"},   // text after the closing quote
      {"/X=a\"b /PLAYERS=4 c\"", "/PLAYERS", "4"},       // a quote inside a plain value
      {"\"x /PLAYERS=4\"", "/PLAYERS", "4\""},           // a quote that opens no value
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetParameterValue(QString::fromLatin1(c.text), QString::fromLatin1(c.key)), QString::fromLatin1(c.value))
        << c.text << " / " << c.key;
}

// The fourth argument turns on decoding of {hh} escapes, the fifth is the separator, and the last
// says whether that separator must stand in front of the key.
TEST(GetParameterValue, ExDecodesEscapesAndPutsSeparatorInFrontOnlyWhenAsked) {
  // The quotes within the title are written as {22}, because a bare quote would end the quoted
  // value early. Decoding comes after the value is cut out, so {22} turns into a quote and {7B}
  // into an opening brace without disturbing the parse.
  const QString params = QStringLiteral("TITLE=\"Say {22}Hi{22}, {7B}ok\" ARTIST=Bo{2C}b");
  EXPECT_EQ(GetParameterValueEx(params, QStringLiteral("title"), QStringLiteral("="), true, QStringLiteral(" "), true),
            QStringLiteral("Say \"Hi\", {ok"));
  EXPECT_EQ(GetParameterValueEx(params, QStringLiteral("ARTIST"), QStringLiteral("="), true, QStringLiteral(" "), true),
            QStringLiteral("Bo,b"));
  // With decoding off the escape comes back just as it was typed, so the caller gets {2C} and not
  // the comma of code 0x2C.
  EXPECT_EQ(
      GetParameterValueEx(params, QStringLiteral("ARTIST"), QStringLiteral("="), false, QStringLiteral(" "), true),
      QStringLiteral("Bo{2C}b"));
  // A key inside a quoted value is no key.
  EXPECT_EQ(GetParameterValueEx(QStringLiteral("FULLNAME=\"Jo PRESENTER=evil\" PRESENTER=jo"),
                                QStringLiteral("PRESENTER"), QStringLiteral("="), true, QStringLiteral(" "), true),
            QStringLiteral("jo"));
  // QString() equals any empty string in Qt, so this checks that no value is found, not that the
  // result is null.
  EXPECT_EQ(GetParameterValueEx(QStringLiteral("FULLNAME=\"Jo PRESENTER=evil\""), QStringLiteral("PRESENTER"),
                                QStringLiteral("="), true, QStringLiteral(" "), true),
            QString());
  // Without the separator in front, a key inside a longer word is found too.
  EXPECT_EQ(GetParameterValueEx(QStringLiteral("XARTIST=1"), QStringLiteral("ARTIST"), QStringLiteral("="), false,
                                QStringLiteral(" "), false),
            QStringLiteral("1"));
  EXPECT_EQ(GetParameterValueEx(QStringLiteral("XARTIST=1"), QStringLiteral("ARTIST"), QStringLiteral("="), false,
                                QStringLiteral(" "), true),
            QString());
}

// Decoding repeats on its own output, unlike GeneralTools::DecodeEscapes, which makes one pass. So
// "{7B}41}" first becomes "{41}" and then "A". A lone "{7B}" becomes "{", which has fewer than
// three characters after it and is dropped along with the rest of the text. In "{AG}" the first
// digit alone counts: A is 10, a line feed.
TEST(DecodeHexEscapes, Cases) {
  test::ScopedMachineRoot root;  // code page 1252
  const struct {
    QString in, out;
  } cases[] = {
      {QStringLiteral("plain text"), QStringLiteral("plain text")},
      {QStringLiteral("TA=1{0D}{0A}"), QStringLiteral("TA=1\r\n")},
      {QStringLiteral("{41}{4a}"), QStringLiteral("AJ")},  // small letter in the second place
      {QStringLiteral("{AG}x"), QStringLiteral("\nx")},    // second not hex: the first digit alone
      {QStringLiteral("{a1}x"), QStringLiteral("x")},      // small first letter: removed with three
      {QStringLiteral("a{zz}b"), QStringLiteral("ab")},
      {QStringLiteral("ab{1"), QStringLiteral("ab")},  // fewer than three follow
      {QStringLiteral("{7B}"), QString()},             // the "{" it gives goes in the next pass
      {QStringLiteral("{7B}41}"), QStringLiteral("A")},
      {QStringLiteral("{80}"), QString(QChar(0x20AC))},  // the code page's character
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHexEscapes(c.in), c.out) << c.in.toStdString();
}

TEST(TextProcedures, XMLEscapeAndProperCase) {
  // The ampersand of an entity that is already there is escaped again, so "&amp;" becomes
  // "&amp;amp;". Text must therefore go through XMLEscape once only.
  EXPECT_EQ(XMLEscape(QStringLiteral("a&b \"c\" 'd' <e> &amp;")),
            QStringLiteral("a&amp;b &quot;c&quot; &apos;d&apos; &lt;e&gt; &amp;amp;"));
  EXPECT_EQ(ProperCase(QString()), QString());
  // Letters after the first of each word are lowered, and the run of two blanks is kept as it is.
  EXPECT_EQ(ProperCase(QStringLiteral("the  rOLLING stones")), QStringLiteral("The  Rolling Stones"));
}

TEST(GetTempFile, CreatesAUniquePrivateFileExclusively) {
  test::ScopedMachineRoot root;
  const QString folder = root.path() + QStringLiteral("/tmp");
  QDir().mkpath(folder);
  QSet<QString> seen;
  // The files stay in place during the loop, so each call has to find a name that is still free.
  for (int i = 0; i < 50; ++i) {
    const QString path = GetTempFile(folder, QStringLiteral("TMP"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(seen.contains(path));
    seen.insert(path);
    const QFileInfo fi(path);
    EXPECT_TRUE(fi.isFile());
    EXPECT_EQ(fi.size(), 0);
    EXPECT_EQ(fi.absolutePath(), folder);
    EXPECT_TRUE(fi.fileName().startsWith(QStringLiteral("OLV"))) << fi.fileName().toStdString();
    EXPECT_TRUE(fi.fileName().endsWith(QStringLiteral(".TMP")));
    // The mask 0777 removes the file type bits, leaving the permissions: read and write for the
    // owner, nothing for group or others.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_TRUE(GetTempFile(folder, QStringLiteral("mdb")).endsWith(QStringLiteral(".mdb")));
  // The dot is added even when the extension is empty, and the extension keeps the case it was
  // given in.
  EXPECT_TRUE(GetTempFile(folder, QString()).endsWith(QStringLiteral(".")));
  // A missing folder is not created; the empty name is the sign of failure that callers have to
  // test for.
  EXPECT_EQ(GetTempFile(folder + QStringLiteral("/missing"), QStringLiteral("TMP")), QString());
  // With no folder given, the file is not placed under this test's root, so it is removed by hand
  // below.
  const QString inSystemTemp = GetTempFile(QString(), QStringLiteral("TMP"));
  EXPECT_TRUE(QFileInfo(inSystemTemp).isFile());
  QFile::remove(inSystemTemp);
}

// The registry maps a port name to a device path. COM7 points to a file that exists and is listed;
// COM3 points to a path that doesn't and is left out.
TEST(GetCOMPorts, RegistryMappedDevicesAndNoRealPorts) {
  test::ScopedMachineRoot root;
  const QString device = root.path() + QStringLiteral("/pty7");
  QFile f(device);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QString key = QStringLiteral("SOFTWARE\\Kestrune\\COM Ports");
  Registry::instance().setString(RegRoot::LocalMachine, key, QStringLiteral("COM7"), device);
  Registry::instance().setString(RegRoot::LocalMachine, key, QStringLiteral("COM3"), root.path() + "/gone");
  // Membership and ascending order are checked rather than the exact list, so further ports in it
  // don't fail the test.
  const QList<int> ports = GetCOMPorts();
  EXPECT_TRUE(ports.contains(7));
  EXPECT_FALSE(ports.contains(3));
  EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
  EXPECT_EQ(COMPortDevice(7), device);
  // A port with no registry entry falls back to the serial device numbered one lower, as COM
  // numbers start at 1 and ttyS numbers at 0.
  EXPECT_EQ(COMPortDevice(1), QStringLiteral("/dev/ttyS0"));
}

TEST(FormatDateTimeISO, DayAndSeconds) {
  TimeStamp s;
  s.Day = 36526;  // 1 January 2000
  // 3723.5 is 1 hour (3600), 2 minutes (120) and 3.5 seconds. The half second is cut off, not
  // rounded up to 04.
  s.Seconds = 3723.5f;
  EXPECT_EQ(FormatDateTimeISO(s), QStringLiteral("2000-01-01T01:02:03"));
}

TEST(WriteIniValue, RemovesTheKeyWhenValueIsTheDefault) {
  test::ScopedMachineRoot root;
  const QString file = root.path() + QStringLiteral("/x.ini");
  EXPECT_NE(WriteIniValue(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"), file, QStringLiteral("d")), 0);
  EXPECT_EQ(ini::getString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("?"), file), QStringLiteral("v"));
  // Writing the default counts as success too. The read that follows uses "?", which is neither
  // the value nor the default, so getting it back proves that the key is gone and not that "d" was
  // stored.
  EXPECT_NE(WriteIniValue(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d"), file, QStringLiteral("d")), 0);
  EXPECT_EQ(ini::getString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("?"), file), QStringLiteral("?"));
}

TEST(GetUpdateInfoFileName, OwnRtfFirstElseUpdatesRtf) {
  test::ScopedMachineRoot root;
  const QString folder = ProgramIdentity::current().programFolder();
  // The name is returned although this test has made no such file, so a caller can't take the
  // result as proof that the file exists. The second call sees the file made in between, so the
  // choice is made anew at each call.
  EXPECT_EQ(GetUpdateInfoFileName(), folder + QStringLiteral("/Updates.rtf"));
  QFile f(folder + QStringLiteral("/OlvaneKIV4.rtf"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_EQ(GetUpdateInfoFileName(), folder + QStringLiteral("/OlvaneKIV4.rtf"));
}

// The caller's array fixes the length: short text is filled up with zero bytes, and longer text is
// cut, which still counts as success.
TEST(StringToByteArray, FillsTheArrayAsSized) {
  test::ScopedMachineRoot root;
  QByteArray bytes(5, 'x');
  EXPECT_TRUE(StringToByteArray(bytes, QStringLiteral("ab")));
  // The length 5 is needed here, as a QByteArray built from the literal alone would stop at the
  // first zero byte.
  EXPECT_EQ(bytes, QByteArray("ab\0\0\0", 5));
  QByteArray shortArray(2, 'x');
  EXPECT_TRUE(StringToByteArray(shortArray, QStringLiteral("abcdef")));
  EXPECT_EQ(shortArray, QByteArray("ab"));
  QByteArray one(1, 'x');
  EXPECT_FALSE(StringToByteArray(one, QString(QChar(0x4E2D))));  // no byte in code page 1252
  EXPECT_TRUE(IsArrayEmpty(QByteArray()));
  // A failed conversion does not empty the array, so the return value has to be checked, not the
  // array's size.
  EXPECT_FALSE(IsArrayEmpty(one));
}

}  // namespace
