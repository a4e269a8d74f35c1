/*
 * Checks the registry and its hive file format from inside one process. Values go in through
 * Registry and are read back after resetInstance or through a second instance, so that the file
 * and not memory is judged; other tests compare the file's bytes or write a hive by hand and let
 * Registry load it. The Registry tests create a ScopedMachineRoot first, because the hive paths
 * lie under that root. Where reports matter, a ProblemCapture collects them, and a test then
 * demands either silence or an exact number.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/RegFormat.h"
#include "platform/Registry.h"
#include "support/ProblemCapture.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Kestrune\\Test");

// A file that cannot be opened reads as empty, so a comparison with expected content fails.
QByteArray readFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Makes the folder first, because some tests place a hive before Registry has written anything.
// The bytes go out unchanged, and the QFile closes on return, so the data is there for the next
// reader.
void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

QString text(RegRoot root, const QString& key, const QString& name) {
  auto v = Registry::instance().value(root, key, name);
  return v && v->type == RegValue::Type::String ? v->text : QStringLiteral("<none>");
}

// Returns bare file names without the folder, so a caller has to put the hive's path in front
// again.
QStringList damagedCopies(const QString& hive) {
  QFileInfo fi(hive);
  return QDir(fi.path()).entryList({fi.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
}

}  // namespace

TEST(Registry, AnyTextReadsBackExactlyAfterRestart) {
  test::ScopedMachineRoot root;
  // Two unpaired surrogates; the "x" stops them from forming a valid pair. UTF-8 has no encoding
  // for them, so they survive only if the file holds them in some escaped form.
  const QString lone = QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
  // The sample that looks escaped must come back with its backslashes and letters undecoded. The
  // last one would end its line and open a section of its own if it were written raw.
  const QStringList samples = {
      QString(),
      QStringLiteral("  blanks around  "),
      QStringLiteral("line one\nline two\r\nline three\rend\n"),
      QStringLiteral("say \"hi\" \\ C:\\path\\ end\\"),
      QStringLiteral("looks escaped: \\n \\r \\u0041 \\\" \\\\"),
      QStringLiteral("tab\there, nul:") + QChar(0) + QStringLiteral(", bell:\a, del:\x7f"),
      QStringLiteral("Ünïcödé € ✓ 日本 \U0001F600 ") + QChar(0x2028) + QChar(0x2029) + QChar(0x85),
      lone,
      QStringLiteral("]\n[HKEY_LOCAL_MACHINE\\Injected]\n\"x\"=\"y\""),
  };
  // Names get a "#" so that the empty sample does not become the key's default value, which has
  // the empty name.
  for (int i = 0; i < samples.size(); ++i) {
    ASSERT_TRUE(Registry::instance().setString(RegRoot::LocalMachine, kKey, QStringLiteral("v%1").arg(i), samples[i]));
    // The same texts as value names.
    ASSERT_TRUE(
        Registry::instance().setDword(RegRoot::CurrentUser, kKey, samples[i] + QStringLiteral("#"), quint32(i)));
  }
  // The largest dword, which a conversion through a signed 32-bit number would not bring back.
  ASSERT_TRUE(Registry::instance().setDword(RegRoot::LocalMachine, kKey, QStringLiteral("max"), 0xFFFFFFFFu));
  Registry::resetInstance();
  // Capturing starts only after the writes, so the silence demanded at the end is about loading
  // the files.
  test::ProblemCapture problems;
  for (int i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(text(RegRoot::LocalMachine, kKey, QStringLiteral("v%1").arg(i)), samples[i]) << i;
    auto d = Registry::instance().value(RegRoot::CurrentUser, kKey, samples[i] + QStringLiteral("#"));
    ASSERT_TRUE(d) << i;
    EXPECT_EQ(d->dword, quint32(i));
  }
  EXPECT_EQ(Registry::instance().value(RegRoot::LocalMachine, kKey, QStringLiteral("max"))->dword, 0xFFFFFFFFu);
  // Would exist if the last sample's line breaks had reached the file unescaped.
  EXPECT_FALSE(Registry::instance().keyExists(RegRoot::LocalMachine, QStringLiteral("Injected")));
  EXPECT_TRUE(problems.problems.isEmpty()) << problems.problems.join(QLatin1Char('\n')).toStdString();
}

TEST(Registry, FileIsTheWindowsExportFormatWithPrivateModes) {
  test::ScopedMachineRoot root;
  ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/registry")));  // made with the usual mode by someone else
  RegistryBatch b;
  // 1252 is 0x4e4, so the file must show it as eight hex digits, 000004e4.
  b.setDword(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"), QStringLiteral("CodePage"), 1252);
  b.setString(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"), QStringLiteral("DebugPath"),
              QStringLiteral("C:\\Debug \"x\"\n"));
  // The empty name stands for the key's default value, which the file writes as @ without quotes.
  b.setString(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune\\COM Ports"), QString(), QStringLiteral("d"));
  b.createKey(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Empty"));
  ASSERT_TRUE(Registry::instance().apply(b));
  const QString path = Registry::hivePath(RegRoot::LocalMachine);
  EXPECT_EQ(path, root.path() + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.reg"));
  // Pins every byte: CRLF line ends, a blank line after each section, and a section for SOFTWARE
  // although it holds no values. Empty comes before Kestrune although the batch created it last,
  // so the order does not follow the calls.
  EXPECT_EQ(QString::fromUtf8(readFile(path)), QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                                              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                                                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty]\r\n\r\n"
                                                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrune]\r\n"
                                                              "\"CodePage\"=dword:000004e4\r\n"
                                                              "\"DebugPath\"=\"C:\\\\Debug \\\"x\\\"\\n\"\r\n\r\n"
                                                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrune\\COM Ports]\r\n"
                                                              "@=\"d\"\r\n\r\n"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  // The mask removes the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The folder existed before the write, so 0700 shows that the mode is also tightened on a folder
  // Registry did not make.
  ASSERT_EQ(::stat(QFile::encodeName(root.path() + QStringLiteral("/registry")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(QFile::exists(Registry::hivePath(RegRoot::CurrentUser)));  // untouched hive: no file
}

TEST(Registry, NamesIgnoreCaseAndKeepTheFirstSpelling) {
  test::ScopedMachineRoot root;
  Registry& r = Registry::instance();
  ASSERT_TRUE(r.setString(RegRoot::CurrentUser, QStringLiteral("Software\\Kestrune\\Tools"),
                          QStringLiteral("LastProfile"), QStringLiteral("a")));
  ASSERT_TRUE(r.setString(RegRoot::CurrentUser, QStringLiteral("SOFTWARE\\kestrune\\TOOLS"),
                          QStringLiteral("lastprofile"), QStringLiteral("b")));
  ASSERT_TRUE(
      r.setDword(RegRoot::CurrentUser, QStringLiteral("software\\KESTRUNE\\tools"), QStringLiteral("Number"), 3));
  // Three spellings of the path must lead to one key, listed as the first call spelled it.
  EXPECT_EQ(r.subKeys(RegRoot::CurrentUser, QStringLiteral("SOFTWARE")), QStringList{QStringLiteral("Kestrune")});
  EXPECT_EQ(r.valueNames(RegRoot::CurrentUser, QStringLiteral("Software\\Kestrune\\Tools")),
            (QStringList{QStringLiteral("LastProfile"), QStringLiteral("Number")}));
  EXPECT_EQ(text(RegRoot::CurrentUser, QStringLiteral("software\\kestrune\\tools"), QStringLiteral("LASTPROFILE")),
            QStringLiteral("b"));
  // A value changing type keeps its name.
  ASSERT_TRUE(
      r.setDword(RegRoot::CurrentUser, QStringLiteral("Software\\Kestrune\\Tools"), QStringLiteral("LASTprofile"), 7));
  Registry::resetInstance();
  auto v = Registry::instance().value(RegRoot::CurrentUser, QStringLiteral("Software\\Kestrune\\Tools"),
                                      QStringLiteral("lastProfile"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, RegValue::Type::Dword);
  EXPECT_EQ(v->dword, 7u);
  // contains() compares case exactly, so this proves that the file kept "LastProfile" although the
  // last write said "LASTprofile".
  EXPECT_TRUE(readFile(Registry::hivePath(RegRoot::CurrentUser)).contains("\"LastProfile\"=dword:00000007"));
}

TEST(Registry, DeleteKeyTakesTheSubtreeAndABatchReplacesATreeInOneWrite) {
  test::ScopedMachineRoot root;
  Registry& r = Registry::instance();
  const QString svc = QStringLiteral("Software\\Kestrune\\Olvane KIV v4\\Profiles\\P\\Service1");
  ASSERT_TRUE(r.setString(RegRoot::LocalMachine, svc, QStringLiteral("ServiceName"), QStringLiteral("Old")));
  ASSERT_TRUE(r.setDword(RegRoot::LocalMachine, svc + QStringLiteral("\\FTP"), QStringLiteral("NumberOutputs"), 2));
  ASSERT_TRUE(r.setDword(RegRoot::LocalMachine, svc + QStringLiteral("\\FTP\\1"), QStringLiteral("Port"), 21));

  struct stat before {};
  ::stat(QFile::encodeName(Registry::hivePath(RegRoot::LocalMachine)).constData(), &before);
  RegistryBatch b;
  // Order matters within a batch: the delete clears the old subtree and the later entries build
  // the key anew. Placed last, it would take the new values with it.
  b.deleteKey(RegRoot::LocalMachine, svc);
  b.setString(RegRoot::LocalMachine, svc, QStringLiteral("ServiceName"), QStringLiteral("New"));
  b.setDword(RegRoot::LocalMachine, svc + QStringLiteral("\\HTTP"), QStringLiteral("NumberOutputs"), 1);
  ASSERT_TRUE(r.apply(b));
  EXPECT_EQ(text(RegRoot::LocalMachine, svc, QStringLiteral("ServiceName")), QStringLiteral("New"));
  EXPECT_FALSE(r.keyExists(RegRoot::LocalMachine, svc + QStringLiteral("\\FTP")));
  // NumberOutputs is set only under HTTP, which creates that subkey on the way; FTP and its child
  // 1 must be gone.
  EXPECT_EQ(r.subKeys(RegRoot::LocalMachine, svc), QStringList{QStringLiteral("HTTP")});

  // The lower-case path must find the key as well, and deleting it takes svc several levels below
  // while the parent Software stays.
  ASSERT_TRUE(r.deleteKey(RegRoot::LocalMachine, QStringLiteral("software\\kestrune")));
  EXPECT_FALSE(r.keyExists(RegRoot::LocalMachine, QStringLiteral("Software\\Kestrune")));
  EXPECT_TRUE(r.keyExists(RegRoot::LocalMachine, QStringLiteral("Software")));
  EXPECT_TRUE(r.deleteKey(RegRoot::LocalMachine, QStringLiteral("No\\Such\\Key")));  // nothing to do is fine
  Registry::resetInstance();
  EXPECT_FALSE(Registry::instance().keyExists(RegRoot::LocalMachine, svc));
}

TEST(Registry, AnotherProcessesChangeIsSeenAtTheNextReadAndNeitherLosesValues) {
  test::ScopedMachineRoot root;
  // Two instances behave as two processes sharing the files.
  Registry a, b;
  ASSERT_TRUE(a.setString(RegRoot::LocalMachine, kKey, QStringLiteral("FromA"), QStringLiteral("1")));
  EXPECT_EQ(b.value(RegRoot::LocalMachine, kKey, QStringLiteral("FromA"))->text, QStringLiteral("1"));
  ASSERT_TRUE(b.setString(RegRoot::LocalMachine, kKey, QStringLiteral("FromB"), QStringLiteral("2")));
  // b has written since a last touched the file, so a must take in FromB before it saves, or this
  // write would drop it.
  ASSERT_TRUE(a.setString(RegRoot::LocalMachine, kKey, QStringLiteral("FromA"), QStringLiteral("3")));
  // Deleting a value that does not exist succeeds. It must not put back b's earlier view of the
  // hive, in which FromA was still "1".
  ASSERT_TRUE(b.deleteValue(RegRoot::LocalMachine, kKey, QStringLiteral("Nothing")));
  for (Registry* r : {&a, &b}) {
    EXPECT_EQ(r->value(RegRoot::LocalMachine, kKey, QStringLiteral("FromA"))->text, QStringLiteral("3"));
    EXPECT_EQ(r->value(RegRoot::LocalMachine, kKey, QStringLiteral("FromB"))->text, QStringLiteral("2"));
  }
  // A hand edit of the file is seen as well.
  QByteArray file = readFile(Registry::hivePath(RegRoot::LocalMachine));
  file.replace("\"FromB\"=\"2\"", "\"FromB\"=\"edited\"");
  // writeFile overwrites the existing file in place, so the change has to be noticed without a new
  // file taking its place.
  writeFile(Registry::hivePath(RegRoot::LocalMachine), file);
  EXPECT_EQ(a.value(RegRoot::LocalMachine, kKey, QStringLiteral("FromB"))->text, QStringLiteral("edited"));
}

TEST(Registry, AFailedWriteReportsAndKeepsNothing) {
  test::ScopedMachineRoot root;
  test::ProblemCapture problems;
  Registry& r = Registry::instance();
  ASSERT_TRUE(r.setString(RegRoot::LocalMachine, kKey, QStringLiteral("Kept"), QStringLiteral("yes")));
  // A folder where the temporary file must go makes every write fail, even for root.
  ASSERT_TRUE(QDir().mkpath(Registry::hivePath(RegRoot::LocalMachine) + QStringLiteral(".tmp")));
  EXPECT_FALSE(r.setString(RegRoot::LocalMachine, kKey, QStringLiteral("Lost"), QStringLiteral("no")));
  // The refused value must be gone from memory too; otherwise this process would see something
  // that no other process can.
  EXPECT_FALSE(r.value(RegRoot::LocalMachine, kKey, QStringLiteral("Lost")));
  EXPECT_EQ(text(RegRoot::LocalMachine, kKey, QStringLiteral("Kept")), QStringLiteral("yes"));
  // One failed write gives one report, and the two reads after it add none.
  ASSERT_EQ(problems.problems.size(), 1);
  EXPECT_TRUE(problems.problems[0].contains(Registry::hivePath(RegRoot::LocalMachine)));
  // Key names cannot hold line breaks (they would break the section line).
  EXPECT_FALSE(r.createKey(RegRoot::CurrentUser, QStringLiteral("Bad\nKey")));
}

TEST(Registry, ReadsAWindowsRegistryEditorExport) {
  test::ScopedMachineRoot root;
  const QString body = QStringLiteral(
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "; exported on a Windows machine\r\n"
      "[HKEY_CURRENT_USER\\Software\\Kestrune\\Olvane v3\\Tools]\r\n"
      "\"LastProfile\"=\"Main Studio – Früh\"\r\n"
      "\"Count\"=dword:0000000A\r\n"
      "@=\"default\"\r\n");
  // The byte order mark of little-endian UTF-16, from which the reader can tell this file from a
  // UTF-8 one.
  QByteArray utf16("\xFF\xFE", 2);
  // Low byte first: "W" (U+0057) becomes 57 00 and the dash (U+2013) becomes 13 20.
  for (QChar c : body) {
    utf16.append(char(c.unicode() & 0xFF));
    utf16.append(char(c.unicode() >> 8));
  }
  writeFile(Registry::hivePath(RegRoot::CurrentUser), utf16);
  test::ProblemCapture problems;
  const QString key = QStringLiteral("Software\\Kestrune\\Olvane v3\\Tools");
  EXPECT_EQ(text(RegRoot::CurrentUser, key, QStringLiteral("LastProfile")), QStringLiteral("Main Studio – Früh"));
  // Reads the upper-case hex digits 0000000A as 10, under a name whose case differs from the
  // file's.
  EXPECT_EQ(Registry::instance().value(RegRoot::CurrentUser, key, QStringLiteral("count"))->dword, 10u);
  EXPECT_EQ(text(RegRoot::CurrentUser, key, QString()), QStringLiteral("default"));
  EXPECT_TRUE(problems.problems.isEmpty());
}

// Each damaged file: the readable values are used, the file is named in a report, and the first
// rewrite copies the original bytes aside.
TEST(Registry, DamagedHivesKeepWhatCanBeReadAndAreCopiedAsideBeforeRewriting) {
  struct Case {
    const char* what;
    QByteArray content;
    QStringList readable;  // values of key "K" that must survive
  };
  // The sound beginning shared by most cases. It ends with a complete line, so whatever a case
  // appends starts on a new one.
  const QByteArray head = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"a\"=\"1\"\r\n";
  // A shortened dword still counts as readable, while an unfinished string and the hex value do
  // not. A section of another hive is passed over and reading resumes at the next section of this
  // one. The binary case gives its length, 13, because its zero bytes would otherwise end the
  // literal early.
  const std::vector<Case> cases = {
      {"cut in the middle of a line", head + "\"b\"=\"2\"\r\n\"c\"=\"unfinish", {"a", "b"}},
      {"cut in a dword", head + "\"b\"=\"2\"\r\n\"c\"=dword:0000", {"a", "b", "c"}},
      {"garbage lines", head + "\x01\x02garbage\r\nno quotes=3\r\n\"b\"=\"2\"\r\n\"x\"=hex:01,02\r\n", {"a", "b"}},
      {"not UTF-8", head + "\"b\"=\"caf\xE9\"\r\n", {"a", "b"}},
      {"no header", QByteArray("[HKEY_LOCAL_MACHINE\\K]\r\n\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n"), {"a", "b"}},
      {"a section of another hive",
       head + "[HKEY_CURRENT_USER\\K]\r\n\"z\"=\"9\"\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"b\"=\"2\"\r\n",
       {"a", "b"}},
      {"zero bytes", QByteArray(), {}},
      {"binary", QByteArray("\0\0\xff\xfe\x80garbage\0", 13), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new root for each case, so that the copies counted below can only come from this case.
    test::ScopedMachineRoot root;
    const QString hive = Registry::hivePath(RegRoot::LocalMachine);
    writeFile(hive, c.content);
    test::ProblemCapture problems;
    // Called only to force the load: cases with no readable values would otherwise read nothing
    // before the report is checked.
    Registry::instance().keyExists(RegRoot::LocalMachine, QStringLiteral("K"));
    for (const QString& name : c.readable)
      EXPECT_TRUE(Registry::instance().value(RegRoot::LocalMachine, QStringLiteral("K"), name)) << name.toStdString();
    // The damage is told once, at loading, however many values are read afterwards.
    ASSERT_EQ(problems.problems.size(), 1);
    EXPECT_TRUE(problems.problems[0].contains(hive));
    EXPECT_TRUE(damagedCopies(hive).isEmpty());  // reading alone copies nothing

    ASSERT_TRUE(Registry::instance().setString(RegRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("new"),
                                               QStringLiteral("n")));
    const QStringList copies = damagedCopies(hive);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = QFileInfo(hive).path() + QLatin1Char('/') + copies[0];
    // The copy holds the original bytes, including those the parser could not use, and not a new
    // rendering of what it understood.
    EXPECT_EQ(readFile(copy), c.content);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    // writeFile set no mode of its own, so 0600 shows that the copy is made private whatever the
    // damaged file allowed.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The second report comes from the copying and names the copy, so that a user can find it.
    EXPECT_EQ(problems.problems.size(), 2);
    EXPECT_TRUE(problems.problems.last().contains(copy));

    // The rewritten hive is sound and holds the readable values and the new one.
    problems.problems.clear();
    // The new instance has to load the rewritten file; any damage left in it would be reported
    // again.
    Registry::resetInstance();
    for (const QString& name : c.readable + QStringList{QStringLiteral("new")})
      EXPECT_TRUE(Registry::instance().value(RegRoot::LocalMachine, QStringLiteral("K"), name)) << name.toStdString();
    EXPECT_TRUE(problems.problems.isEmpty());
    ASSERT_TRUE(Registry::instance().setString(RegRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("again"),
                                               QStringLiteral("n")));
    EXPECT_EQ(damagedCopies(hive).size(), 1);  // a sound file is not copied again
  }
}

TEST(RegFormat, ParserSurvivesEveryPrefixOfAHive) {
  regformat::Key root;
  root.name = QStringLiteral("HKEY_CURRENT_USER");
  // true creates the missing keys. The bracket in "B]", and the quote and backslash in the value
  // name below, are characters that also have a meaning in the file's syntax.
  regformat::Key* k = root.child(QStringLiteral("A"), true)->child(QStringLiteral("B]"), true);
  k->setValue(QStringLiteral("n\"\\"), RegValue{RegValue::Type::String, QStringLiteral("x\ny\\u0041"), 0});
  k->setValue(QString(), RegValue{RegValue::Type::Dword, {}, 0x1234});
  const QByteArray full = regformat::serialize(root, root.name);
  // Runs from the empty input to the full file, both included. A cut must still give a root;
  // whether it counts as damaged is left open here.
  for (qsizetype n = 0; n <= full.size(); ++n) {
    auto r = regformat::parse(full.left(n), root.name);
    ASSERT_TRUE(r.root);
  }
  auto r = regformat::parse(full, root.name);
  EXPECT_FALSE(r.damaged());
  // Writing the parsed tree again must give the same bytes, so nothing was lost or changed on the
  // way.
  EXPECT_EQ(regformat::serialize(*r.root, root.name), full);
}

TEST(Registry, AReporterThatUsesTheRegistryItselfIsToldOnceAllIsWritten) {
  test::ScopedMachineRoot root;
  writeFile(Registry::hivePath(RegRoot::LocalMachine), "[HKEY_LOCAL_MACHINE\\K]\r\n\"a\"=\"1\"\r\ngarbage\r\n");
  int reports = 0;
  // Calls back into the registry from within a report, as the test is about. Inside the lambda,
  // text is the message and hides the helper function of that name. The count goes up first, so
  // the entries become Last1 and Last2.
  setProblemReporter([&](const QString& text) {
    ++reports;
    // As an error reporter that logs to a settings-driven place would.
    Registry::instance().value(RegRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("a"));
    Registry::instance().setString(RegRoot::LocalMachine, QStringLiteral("Log"), QStringLiteral("Last%1").arg(reports),
                                   text);
  });
  // This one call causes both reports: the load finds the damage, and the save copies the file
  // aside.
  ASSERT_TRUE(Registry::instance().setString(RegRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("b"),
                                             QStringLiteral("2")));
  // The lambda refers to the local counter, so it must be taken out before the test returns.
  setProblemReporter({});
  // The reporter's own writes must cause no further reports, or the count would pass 2.
  EXPECT_EQ(reports, 2);  // damaged, copied aside
  Registry::resetInstance();
  Registry& r = Registry::instance();
  EXPECT_EQ(text(RegRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("a")), QStringLiteral("1"));
  EXPECT_EQ(text(RegRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("b")), QStringLiteral("2"));
  // Both log entries and the value "b" are in the file, so the writes made from the reporter and
  // the write that set them off did not overwrite each other.
  EXPECT_EQ(r.valueNames(RegRoot::LocalMachine, QStringLiteral("Log")).size(), 2);
}
