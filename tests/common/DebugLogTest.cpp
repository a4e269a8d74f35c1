/*
 * Writes debug lines through the real logger into a temporary machine root and compares the
 * resulting file with the expected text. The clock stands still at a known moment, so time
 * prefixes and the dated file name can be written out in full, and message boxes are collected by
 * a scripted interface instead of being shown. Mode, path, command line, indentation and the marks
 * for things done once per run outlive a single test, which is why the fixture resets them on both
 * sides and some tests reset them between rounds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/ProblemReport.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "support/ProblemCapture.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

// The registry key under which these tests place the DebugPath and DebugMode values.
const QString kKey = QStringLiteral("SOFTWARE\\Kestrune");

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDebugMode(0);
    setDebugPath({});
    resetDebugLogState();
    setProgramCommandLine({});
    // 456 milliseconds appear as .46 in the expected lines.
    Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 456)));
  }
  void TearDown() override {
    setDebugMode(0);
    setDebugPath({});
    resetDebugLogState();
    setProgramCommandLine({});
    setProblemReporter({});
    Clock::release();
  }
  QString defaultFolder() const { return root.path() + QStringLiteral("/DebugFiles"); }
  // The date in the name is that of the fixed clock, so a test that moved the clock past midnight
  // would have to look for another file.
  QString logFile(const QString& folder) const { return folder + QStringLiteral("/OlvaneKIV4.20260305.log"); }
  // Gives the entries without their line ends, or an empty list when the file cannot be opened.
  // Each entry ends in CR LF, so the split leaves an empty piece at the end, which is dropped; an
  // empty file therefore gives no lines either.
  QStringList lines(const QString& file) const {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString all = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(all.isEmpty() || all.endsWith(QStringLiteral("\r\n")));
    QStringList l = all.split(QStringLiteral("\r\n"));
    l.removeLast();
    return l;
  }

  test::ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
};

TEST_F(DebugLogTest, LineFormatFileNameAndPrivateFolder) {
  setDebugMode(5);
  WriteDebugLine(QStringLiteral("hello"), 5, indent::None);
  EXPECT_EQ(lines(logFile(defaultFolder())), QStringList{QStringLiteral("14:07:09.46 hello")});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(defaultFolder()).constData(), &st), 0);
  // The log folder is open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(DebugLogTest, ModesDecideWhichLevelsAreWritten) {
  struct Case {
    int mode;
    // Not a plain comparison of level with mode: mode 1 takes level 1 but not -1, although -1 is
    // smaller, while modes 5 and 10 take -1 and mode -1 takes all four.
    std::vector<int> written;  // of the levels 5, 10, -1, 1
  } cases[] = {{5, {5, -1, 1}}, {10, {5, 10, -1, 1}}, {-1, {5, 10, -1, 1}}, {1, {1}}};
  for (const Case& c : cases) {
    // Entries are appended to the same dated file, so the previous mode's lines have to go first.
    QFile::remove(logFile(defaultFolder()));
    setDebugMode(c.mode);
    for (int level : {5, 10, -1, 1}) WriteDebugLine(QStringLiteral("L%1").arg(level), level, indent::None);
    QStringList got;
    // Only the last word is compared, since mode 10 puts memory columns between the time and the
    // text.
    for (const QString& l : lines(logFile(defaultFolder()))) got << l.section(QLatin1Char(' '), -1);
    QStringList want;
    for (int w : c.written) want << QStringLiteral("L%1").arg(w);
    EXPECT_EQ(got, want) << "mode " << c.mode;
  }
}

TEST_F(DebugLogTest, ModeZeroWritesNothingAndTouchesNoFolderOrIndentation) {
  WriteDebugLine(QStringLiteral("Start x"), 5, indent::In);
  EXPECT_FALSE(QDir(defaultFolder()).exists());
  setDebugMode(5);
  // Had the dropped "Start x" counted, this line would be indented by four blanks.
  WriteDebugLine(QStringLiteral("after"), 5, indent::None);
  EXPECT_EQ(lines(logFile(defaultFolder())), QStringList{QStringLiteral("14:07:09.46 after")});
}

TEST_F(DebugLogTest, MemoryColumnsOnlyFromModeTen) {
  setDebugMode(10);
  WriteDebugLine(QStringLiteral("Start a"), 5, indent::In);
  WriteDebugLine(QStringLiteral("inner"), 10, indent::None);
  const QStringList l = lines(logFile(defaultFolder()));
  ASSERT_EQ(l.size(), 2);
  const QRegularExpression outer(QStringLiteral("^14:07:09\\.46 [ 0-9]{10} [ 0-9]{10} Start a$"));
  const QRegularExpression inner(QStringLiteral("^14:07:09\\.46 [ 0-9]{10} [ 0-9]{10}     inner$"));
  EXPECT_TRUE(outer.match(l[0]).hasMatch()) << l[0].toStdString();
  EXPECT_TRUE(inner.match(l[1]).hasMatch()) << l[1].toStdString();
  // The time takes 11 characters and a blank follows, so the first memory column starts at index
  // 12.
  EXPECT_GT(l[0].mid(12, 10).trimmed().toLongLong(), 0);  // a real working set

  QFile::remove(logFile(defaultFolder()));
  // Mode -1 writes every level but has no memory columns. The four blanks come from "Start a": the
  // indentation is kept in the program, so deleting the file does not reset it.
  setDebugMode(-1);
  WriteDebugLine(QStringLiteral("x"), 10, indent::None);
  EXPECT_EQ(lines(logFile(defaultFolder())), QStringList{QStringLiteral("14:07:09.46     x")});
}

// In takes effect after its own line and Out before it, so a Start and its Finish stand at the
// same depth with the lines between them four blanks deeper. Reset also works before its line,
// which is why "reset" stands at the margin.
TEST_F(DebugLogTest, IndentActions) {
  setDebugMode(5);
  WriteDebugLine(QStringLiteral("Finish at zero"), 5, indent::Out);  // stays at 0
  WriteDebugLine(QStringLiteral("Start A"), 5, indent::In);
  WriteDebugLine(QStringLiteral("dropped"), 10, indent::In);  // not written: no change
  WriteDebugLine(QStringLiteral("Start B"), 5, indent::In);
  WriteDebugLine(QStringLiteral("two"), 5, indent::None);
  WriteDebugLine(QStringLiteral("Finish B"), 5, indent::Out);
  WriteDebugLine(QStringLiteral("Start C"), 5, indent::In);
  WriteDebugLine(QStringLiteral("reset"), 5, indent::Reset);
  const QString t = QStringLiteral("14:07:09.46");
  EXPECT_EQ(lines(logFile(defaultFolder())),
            (QStringList{t + " Finish at zero", t + " Start A", t + "     Start B", t + "         two",
                         t + "     Finish B", t + "     Start C", t + " reset"}));
}

// 999 ms would round to 100 hundredths, which does not fit two digits, so it is held at 99; 4 ms
// rounds down to 00.
TEST_F(DebugLogTest, HundredthsRoundButNeverReachOne) {
  setDebugMode(5);
  Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 999)));
  WriteDebugLine(QStringLiteral("a"), 5, indent::None);
  Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 4)));
  WriteDebugLine(QStringLiteral("b"), 5, indent::None);
  EXPECT_EQ(lines(logFile(defaultFolder())),
            (QStringList{QStringLiteral("14:07:09.99 a"), QStringLiteral("14:07:09.00 b")}));
}

TEST_F(DebugLogTest, RegistryDebugPathGetsSeparatorAndIsReadOnce) {
  const QString folder = root.path() + QStringLiteral("/mylogs");
  Registry::instance().setString(RegRoot::LocalMachine, kKey, QStringLiteral("DebugPath"), folder);
  setDebugMode(5);
  WriteDebugLine(QStringLiteral("one"), 5, indent::None);
  // The first written line fetches the value and stores it with a closing separator.
  EXPECT_EQ(debugPath(), folder + QStringLiteral("/"));
  EXPECT_EQ(lines(logFile(folder)).size(), 1);
  // Read once per run: a later change of the value does not move the log.
  Registry::instance().setString(RegRoot::LocalMachine, kKey, QStringLiteral("DebugPath"), root.path() + "/other");
  // Clears the path but not the mark that the registry has been read. The next line therefore goes
  // to the default folder instead of looking the value up again and finding "/other".
  setDebugPath({});
  WriteDebugLine(QStringLiteral("two"), 5, indent::None);
  EXPECT_EQ(lines(logFile(defaultFolder())).size(), 1);
  EXPECT_FALSE(QDir(root.path() + "/other").exists());
}

TEST_F(DebugLogTest, DebugPathThatIsNoFullPathHereIsReportedOnceAndTheDefaultUsed) {
  QTemporaryDir work;
  const QString previous = QDir::currentPath();
  // The working folder is an empty temporary one, so a folder wrongly made from a relative value
  // would show up there.
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  test::ProblemCapture problems;
  setDebugMode(5);
  for (const char* value : {"C:\\KIVLogs", "KIVLogs\\", "logs/kiv"}) {
    SCOPED_TRACE(value);
    // The value is read once per run, so without this reset the second and third values would
    // never be looked at.
    resetDebugLogState();
    problems.problems.clear();
    QFile::remove(logFile(defaultFolder()));
    Registry::instance().setString(RegRoot::LocalMachine, kKey, QStringLiteral("DebugPath"), QString::fromUtf8(value));
    WriteDebugLine(QStringLiteral("one"), 5, indent::None);
    WriteDebugLine(QStringLiteral("two"), 5, indent::None);
    // Two lines are written but the problem is reported once, and its text names both the rejected
    // value and the folder used instead.
    ASSERT_EQ(problems.problems.size(), 1);
    EXPECT_TRUE(problems.problems[0].contains(QString::fromUtf8(value)));
    EXPECT_TRUE(problems.problems[0].contains(defaultFolder())) << problems.problems[0].toStdString();
    EXPECT_EQ(lines(logFile(defaultFolder())).size(), 2);
    // The default folder is used without being stored as the path.
    EXPECT_EQ(debugPath(), QString());
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "nothing made below the working folder";
  }
  QDir::setCurrent(previous);
}

TEST_F(DebugLogTest, FolderThatCannotBeMadeWarnsOncePerRun) {
  // A plain file stands where a folder is needed, so creating "/file/logs" below it has to fail.
  QFile blocker(root.path() + QStringLiteral("/file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString folder = root.path() + QStringLiteral("/file/logs/");
  setDebugPath(folder);
  setDebugMode(5);
  WriteDebugLine(QStringLiteral("Start lost"), 5, indent::In);  // lost: the indent is not applied
  WriteDebugLine(QStringLiteral("also lost"), 5, indent::None);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text,
            QStringLiteral("The Debug Files folder could not be created in '") + folder + QStringLiteral("'!"));
  EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Exclamation);
  // With a usable path the log works again in the same run, and the line stands at the margin
  // because the lost Start never changed the depth.
  setDebugPath({});
  WriteDebugLine(QStringLiteral("found"), 5, indent::None);
  EXPECT_EQ(lines(logFile(defaultFolder())), QStringList{QStringLiteral("14:07:09.46 found")});
}

// While start-up decides whether the program may run, the folder notice waits: a refused start
// shows no box, a start that goes on shows the notice once released.
TEST_F(DebugLogTest, TheFolderNoticeIsHeldUntilTheStartIsDecided) {
  QFile blocker(root.path() + QStringLiteral("/file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  setDebugPath(root.path() + QStringLiteral("/file/logs/"));
  setDebugMode(5);
  for (bool refused : {true, false}) {
    // The notice comes once per run; the reset lets the second round show it again.
    resetDebugLogState();
    holdDebugFolderNotice();
    WriteDebugLine(QStringLiteral("Started InitialiseTool"), 5);
    EXPECT_TRUE(ui->messages.empty()) << "a box before the start was decided";
    // A refused start drops the held notice for good, while an accepted one shows it now: 0 boxes
    // in the first round, 1 in the second.
    releaseDebugFolderNotice(refused);
    EXPECT_EQ(ui->messages.size(), refused ? 0u : 1u) << refused;
  }
  WriteDebugLine(QStringLiteral("later"), 5);
  EXPECT_EQ(ui->messages.size(), 1u) << "the notice came twice";
}

// Whatever a message holds, an entry is one line: a peer's answer with line breaks cannot write
// lines that look like the program's own, and a huge one is cut with a note.
TEST_F(DebugLogTest, AnEntryIsOneLineWithControlCharactersEscapedAndCutWhenHuge) {
  setDebugMode(5);
  struct Case {
    QString message, written;
  };
  const Case cases[] = {
      {QStringLiteral("226 Done\r\n14:07:09.46 Program started"),
       QStringLiteral("226 Done\\r\\n14:07:09.46 Program started")},
      {QStringLiteral("a\nb\rc\td"), QStringLiteral("a\\nb\\rc\\td")},
      {QStringLiteral("nul") + QChar(0) + QString::fromUtf16(u" bel\u0007 esc\u001b del\u007f c1\u0085 ls\u2028."),
       QStringLiteral("nul\\x00 bel\\x07 esc\\x1B del\\x7F c1\\x85 ls\\u2028.")},
      {QString::fromUtf16(u"Caf\u00e9, path C:\\Logs"), QString::fromUtf16(u"Caf\u00e9, path C:\\Logs")},
  };
  for (const Case& c : cases) WriteDebugLine(c.message, 5);
  const QString huge = QString(70000, u'n');
  WriteDebugLine(huge, 5);
  QFile f(logFile(defaultFolder()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Split at LF alone rather than CR LF, so that a bare LF inside an entry would also be counted.
  // Besides the cases there are the huge entry and the empty piece after the final line end.
  const QList<QByteArray> raw = f.readAll().split('\n');
  ASSERT_EQ(raw.size(), std::size(cases) + 2) << "an entry spans several lines";  // the last is empty
  const QStringList l = lines(logFile(defaultFolder()));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(l[qsizetype(i)], QStringLiteral("14:07:09.46 ") + cases[i].written) << i;
  EXPECT_EQ(l.last(), QStringLiteral("14:07:09.46 ") + QString(kMaxDebugMessageChars, u'n') +
                          QStringLiteral(" [cut, %1 more characters]").arg(70000 - kMaxDebugMessageChars));
  // Text from a peer has a limit of its own but the same note about the cut; a short text passes
  // unchanged.
  EXPECT_EQ(debugPeerText(QStringLiteral("Studio A")), QStringLiteral("Studio A"));
  EXPECT_EQ(debugPeerText(huge), QString(kMaxDebugPeerTextChars, u'n') +
                                     QStringLiteral(" [cut, %1 more characters]").arg(70000 - kMaxDebugPeerTextChars));
}

// Lines that strangers cause are bounded per interval, all of them together; the hold is said
// once, counted when it ends, and the program's own lines go on meanwhile.
TEST_F(DebugLogTest, StrangersLinesAreBoundedPerIntervalAndTheHoldIsSaidOnce) {
  setDebugMode(5);
  const QString name(64 * 1024, u'x');
  // Lines that the mode drops do not use up the budget, and they are missing from the count of
  // held lines below.
  for (int i = 0; i < 10; ++i) WriteStrangerDebugLine(QStringLiteral("dropped by the mode"), 10);
  for (int i = 0; i < 200; ++i) {
    WriteStrangerDebugLine(QStringLiteral("logon of %1 refused (%2)").arg(name).arg(i), 5);
    if (i == 150) WriteDebugLine(QStringLiteral("own line"), 5);
  }
  QStringList l = lines(logFile(defaultFolder()));
  // The lines within the budget, one notice that more are being held, and the program's own line,
  // which is written although the budget was already spent.
  ASSERT_EQ(l.size(), kStrangerDebugLinesPerInterval + 2);
  EXPECT_TRUE(l[0].endsWith(QStringLiteral("more characters]"))) << "the name was not cut";
  EXPECT_EQ(l[kStrangerDebugLinesPerInterval],
            QStringLiteral("14:07:09.46 More than %1 debug lines about connections that have not logged on in 10 "
                           "seconds: further ones are held back")
                .arg(kStrangerDebugLinesPerInterval));
  EXPECT_EQ(l.last(), QStringLiteral("14:07:09.46 own line"));
  // Two uncut names of 64 KB would already exceed this size.
  EXPECT_LT(QFileInfo(logFile(defaultFolder())).size(), 120 * 1024);

  // One interval is ten seconds here, hence 14:07:19 in the new lines. The next stranger's line
  // first brings the count of those held back, then itself, so the file grows by two.
  Clock::advance(kStrangerDebugIntervalMs);
  WriteStrangerDebugLine(QStringLiteral("next interval"), 5);
  l = lines(logFile(defaultFolder()));
  ASSERT_EQ(l.size(), kStrangerDebugLinesPerInterval + 4);
  EXPECT_EQ(l[l.size() - 2], QStringLiteral("14:07:19.46 %1 debug lines about connections that have not logged "
                                            "on were held back")
                                 .arg(200 - kStrangerDebugLinesPerInterval));
  EXPECT_EQ(l.last(), QStringLiteral("14:07:19.46 next interval"));
}

// A peer may cause a trace line for each line it sends: the text (its bytes made printable,
// passwords masked) is built only for a line that is written, neither when the mode drops the
// level nor once the budget is spent.
TEST_F(DebugLogTest, ABudgetsTextIsBuiltOnlyForALineItWrites) {
  int built = 0;
  auto text = [&] {
    ++built;
    return QStringLiteral("a peer's line");
  };
  DebugLineBudget budget(QStringLiteral("a peer's lines"));
  setDebugMode(5);
  // Mode 5 drops level 10, so the function that makes the text must not be called at all.
  for (int i = 0; i < 100; ++i) budget.write(10, text);
  for (int i = 0; i < 100; ++i) WriteStrangerDebugLine(10, text);
  EXPECT_EQ(built, 0);
  setDebugMode(-1);
  for (int i = 0; i < 200; ++i) budget.write(10, text);
  for (int i = 0; i < 200; ++i) WriteStrangerDebugLine(10, text);
  // Mode -1 lets level 10 through. The budget object and the strangers' shared budget are counted
  // apart, so each builds texts up to its own limit and none for the rest of its 200 calls.
  EXPECT_EQ(built, 2 * kStrangerDebugLinesPerInterval);
}

TEST_F(DebugLogTest, InitialiseDebugModeFromCommandLine) {
  // Upper and lower case are alike, and the switch may stand among others. NONE and OFF give 0,
  // NORMAL and MEDIUM give 5; a missing, empty or unknown value gives 10.
  const struct {
    const char* commandLine;
    int mode;
  } cases[] = {
      {"/DEBUG", 10},     {"/DEBUG=MAX", 10},        {"/debug=normal", 5}, {"/Profile=x /DEBUG=Medium", 5},
      {"/DEBUG=NONE", 0}, {"/DEBUG=off /SILENT", 0}, {"/DEBUG=", 10},      {"/DEBUG=SOMETHING", 10},
      {"/DEBUGGING", 10}, {"/X/DEBUG=NORMAL", 10},
  };
  for (const auto& c : cases) {
    // InitialiseDebugMode leaves any mode other than 0 alone, so each case has to start from 0.
    setDebugMode(0);
    setProgramCommandLine(QString::fromLatin1(c.commandLine));
    InitialiseDebugMode();
    EXPECT_EQ(debugMode(), c.mode) << c.commandLine;
  }
}

TEST_F(DebugLogTest, InitialiseDebugModeFromRegistryAndKeepsASetMode) {
  InitialiseDebugMode();
  EXPECT_EQ(debugMode(), 0);  // no switch, no value
  // The registry holds an unsigned number; with all 32 bits set it is read as -1.
  Registry::instance().setDword(RegRoot::LocalMachine, kKey, QStringLiteral("DebugMode"), 0xFFFFFFFFu);
  InitialiseDebugMode();
  EXPECT_EQ(debugMode(), -1);
  setProgramCommandLine(QStringLiteral("/DEBUG=NORMAL"));
  InitialiseDebugMode();  // already other than 0: unchanged
  EXPECT_EQ(debugMode(), -1);
}

TEST_F(DebugLogTest, ReportErrorTexts) {
  setDebugMode(5);
  bool silent = false;
  // Error number 0 adds no description. The blanks around the text are trimmed and its full stop
  // is not doubled.
  EXPECT_EQ(ReportError(QStringLiteral(" while printing. "), 0, silent),
            QStringLiteral("There was a problem while printing."));
  // Without a text of its own, a known number such as 53 is described by its standard message.
  // When a text is given, as with 31000 below, the number follows it in brackets.
  const QString withText = ReportError(QStringLiteral("while printing."), 53, false);
  EXPECT_EQ(withText,
            QStringLiteral("There was a problem while printing. and the error's description was reported as : "
                           "\n\n\"File not found\""));
  EXPECT_EQ(ReportError(QStringLiteral("x"), 31000, true, QStringLiteral("Socket gone")),
            QStringLiteral(
                "There was a problem x and the error's description was reported as : \n\n\"Socket gone (31000)\""));
  ASSERT_EQ(ui->messages.size(), 2u);  // the silent one shows nothing
  EXPECT_EQ(ui->messages[1].text, withText);
  EXPECT_EQ(ui->messages[1].style, mb::OkOnly | mb::Exclamation);
  EXPECT_EQ(ui->messages[1].caption, QStringLiteral("OlvaneKIV4"));
  const QStringList l = lines(logFile(defaultFolder()));
  // All three reports are logged, the silent one too. The two with blank lines in their text still
  // take one line each, as line breaks are escaped.
  ASSERT_EQ(l.size(), 3);
  EXPECT_EQ(l[0], QStringLiteral("14:07:09.46 There was a problem while printing."));
}

// After InitialiseDebugMode a problem reported by the platform layer reaches the user as an
// ordinary error report, even though the mode stays 0 and nothing is logged.
TEST_F(DebugLogTest, PlatformProblemsBecomeErrorReports) {
  InitialiseDebugMode();
  reportProblem(QStringLiteral("The settings file X is damaged."));
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text,
            QStringLiteral("There was a problem with the program's settings and the error's "
                           "description was reported as : \n\n\"The settings file X is damaged.\""));
}

}  // namespace
