// The real program: started offscreen with a private machine root (on an X server of the test's
// own where a box must stay up), watched through its debug log, ended by signals.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <csignal>
#include <cstring>

#include "ProgramRun.h"
#include "platform/EventWait.h"
#include "support/PrivateXServer.h"

namespace kestrune::test {
namespace {

const QString kShown = QStringLiteral("Shown Services OK");
const QString kRefusedEnd = QStringLiteral("No Profile chosen so finished");

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

TEST(Program, StartsWithAProfileInOrderAndClosesOnSigtermReleasingTheLock) {
  ProgramRoot root;
  ProgramRun program(root);
  program.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio 2")});
  ASSERT_TRUE(program.waitForLine(kShown)) << joined(root.debugLines());
  EXPECT_TRUE(QFile::exists(root.lockFile()));
  for (const char* folder : {"ProgramData/Kestrune/Olvane v3/Profiles/Studio 2",
                             "ProgramData/Kestrune/Olvane v3/Tools/OlvaneKIV/Profiles/Studio 2", "Playout/Data",
                             "Playout/Audio", "Playout/Pictures", "Playout/Logs", "Playout/Templates"}) {
    EXPECT_TRUE(QDir(root.file(QString::fromUtf8(folder))).exists()) << folder;
  }
  EXPECT_TRUE(QFile::exists(root.file(QStringLiteral("Playout/Data/Carts.sqlite"))));

  program.signal(SIGTERM);
  ASSERT_TRUE(program.waitForExit());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(root.lockFile()));

  const QStringList expected{
      QStringLiteral("Started InitialiseTool"),
      QStringLiteral("Check if already running"),
      QStringLiteral("Read StartupOptions  /DEBUG /PROFILE=\"STUDIO 2\""),
      QStringLiteral("Checking/Creating All Users\\App Data\\Olvane v3 folder"),
      QStringLiteral("Initalising Localisation"),
      QStringLiteral("Command line forcing Profile 'Studio 2'"),
      QStringLiteral("Creating Audio Settings Interface"),
      QStringLiteral("Setting AudioSettings DebugMode=10"),
      QStringLiteral("Loading Profile 'Studio 2' into Audio Settings Interface"),
      QStringLiteral("Creating Playout Interface (General)"),
      QStringLiteral("Setting StationCore DebugMode=10"),
      QStringLiteral("Creating Playout Interface (Audio)"),
      QStringLiteral("Finished OK"),
      QString(),
      QStringLiteral("Starting Kestrune KIV v" OLVANEKIV4_VERSION),
      QStringLiteral("Loading Splash Screen"),
      QStringLiteral("Displayed OK"),
      QStringLiteral("Start frmMain:LoadServices"),
      QStringLiteral("Finish frmMain:LoadServices"),
      QStringLiteral("Loaded Services OK"),
      kShown,
      QStringLiteral("frmMain - closing on signal 15"),
      QStringLiteral("Start TerminateTool "),
      QStringLiteral("Finished OK"),
  };
  const QStringList lines = root.debugLines();
  QString missing;
  EXPECT_TRUE(containsInOrder(lines, expected, &missing)) << "missing: " << missing.toStdString() << "\n"
                                                          << joined(lines);
  EXPECT_FALSE(lines.contains(QStringLiteral("Overriding NumberPlayers to 4")));
}

TEST(Program, ASecondCopyEndsAtOnceUnlessToldNotToCheck) {
  ProgramRoot root;
  ProgramRun first(root);
  first.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio")});
  ASSERT_TRUE(first.waitForLine(kShown)) << joined(root.debugLines());
  const qsizetype before = root.debugLines().size();

  ProgramRun second(root);
  second.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio")});
  ASSERT_TRUE(second.waitForExit());
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 1);
  const QStringList secondLines = root.debugLines().mid(before);
  QString missing;
  EXPECT_TRUE(containsInOrder(secondLines,
                              {QStringLiteral("Started InitialiseTool"), QStringLiteral("Check if already running"),
                               QStringLiteral("Exit as App already running"), QStringLiteral("Start TerminateTool "),
                               QStringLiteral("Finished OK")},
                              &missing))
      << missing.toStdString() << "\n"
      << joined(secondLines);
  EXPECT_FALSE(secondLines.contains(QStringLiteral("Read StartupOptions  /DEBUG /PROFILE=STUDIO")));
  EXPECT_TRUE(QFile::exists(root.lockFile())) << "the refused copy took the running copy's lock away";

  ProgramRun third(root);
  third.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio"), QStringLiteral("/NOPREVCHECK")});
  ASSERT_TRUE(third.waitForLine(kShown, 2)) << joined(root.debugLines());
  // Only the second copy was turned away.
  EXPECT_EQ(root.debugLines().mid(before).count(QStringLiteral("Exit as App already running")), 1);

  // SIGINT closes a copy as SIGTERM does.
  third.signal(SIGINT);
  first.signal(SIGTERM);
  ASSERT_TRUE(third.waitForExit());
  ASSERT_TRUE(first.waitForExit());
  EXPECT_EQ(third.exitCode(), 0);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(root.lockFile()));
}

TEST(Program, TheLockOfACopyThatDiedDoesNotBlock) {
  ProgramRoot root;
  // A lock file left behind by a copy that is gone.
  QProcess gone;
  gone.start(QStringLiteral("/bin/true"), {});
  ASSERT_TRUE(gone.waitForFinished(10000));
  const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
  QFile lock(root.lockFile());
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write(QByteArray::number(deadPid) + "\nolvanekiv4\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  lock.close();

  ProgramRun program(root);
  program.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio"), QStringLiteral("/SILENT")});
  ASSERT_TRUE(program.waitForLine(kShown)) << joined(root.debugLines());
  program.signal(SIGTERM);
  ASSERT_TRUE(program.waitForExit());
  EXPECT_EQ(program.exitCode(), 0);
}

// A signal during start-up ends it with 0 whatever box is up: here the error boxes about a
// damaged settings file, shown on a display of the test's own where nobody answers them. The
// first signal closes the box, and no later box may wait for a person. The registry is read first
// during the tool's start-up; Generic.ini only after it, during the main window's load.
TEST(Program, ASignalWhileAnErrorBoxIsUpDuringStartUpEndsItWithZero) {
  PrivateXServer x;
  const QString display = x.display();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  const QString kProblem =
      QStringLiteral("There was a problem with the program's settings and the error's description was reported as : ");
  struct Case {
    const char* name;
    const char* file;  // below the machine root
    QByteArray bytes;  // the file's content; "<folder>" makes a folder of that name
    bool afterTool;    // the box comes after InitialiseTool has finished
  };
  static const char nulHive[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kes\0trune]\r\n\"A\"=\"b\0c\"\r\n";
  static const char nulIni[] = "[KIVSource]\r\nFieldName1=Ti\0tle\r\n";
  QByteArray garbage(3000, '\0');
  for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919 + 13) % 251);
  const char* hive = "registry/HKEY_LOCAL_MACHINE.reg";
  const QByteArray header("Windows Registry Editor Version 5.00\r\n\r\n");
  const Case cases[] = {
      {"garbage", hive, garbage, false},
      {"truncated", hive, header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrune]\r\n\"DebugMode\"=dwo", false},
      {"empty", hive, QByteArray(), false},
      {"NUL bytes", hive, header + QByteArray(nulHive, sizeof nulHive - 1), false},
      {"no header", hive, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrune]\r\n\"CodePage\"=dword:000004e4\r\n", false},
      {"a folder", hive, "<folder>", false},
      {"damaged Generic.ini", "OlvaneKIV4/Generic.ini", QByteArray(nulIni, sizeof nulIni - 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRoot root;
    const QString path = root.file(QString::fromLatin1(c.file));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (c.bytes == "<folder>") {
      ASSERT_TRUE(QDir().mkpath(path));
    } else {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    ProgramRun program(root);
    program.setDisplay(display);
    program.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio")});
    // The problem's entry is one line: its description follows on it.
    auto problemFirst = [&] {
      QStringList lines = root.debugLines();
      for (QString& l : lines)
        if (l.startsWith(kProblem)) l = kProblem;
      return lines;
    };
    waitUntil([&] { return problemFirst().contains(kProblem) || !program.running(); }, 30000, nullptr, 50);
    ASSERT_TRUE(problemFirst().contains(kProblem)) << joined(root.debugLines());
    program.signal(SIGTERM);
    // A box that waited for a person would keep the program up until a second signal.
    const bool ended = program.waitForExit(15000);
    if (!ended) program.signal(SIGKILL);
    ASSERT_TRUE(ended) << "still up after one SIGTERM\n" << joined(root.debugLines());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QStringList lines = problemFirst();
    QStringList expected{kProblem, QStringLiteral("frmMain - closing on signal 15"),
                         QStringLiteral("Start TerminateTool ")};
    if (c.afterTool) expected.prepend(QStringLiteral("Command line forcing Profile 'Studio'"));
    QString missing;
    EXPECT_TRUE(containsInOrder(lines, expected, &missing)) << missing.toStdString() << "\n" << joined(lines);
    EXPECT_FALSE(lines.contains(kShown)) << "start-up went on to the end";
    EXPECT_FALSE(QFile::exists(root.lockFile()));
  }
}

// A signal that arrives before the program could catch it: the starter holds SIGTERM blocked
// (it stays blocked across exec) and sends it at once. It is kept and ends the program with 0.
TEST(Program, ASignalBeforeTheProgramCouldCatchItEndsItWithZero) {
  ProgramRoot root;
  ProgramRun program(root);
  program.setChildSetup([] {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, nullptr);
    ::kill(::getpid(), SIGTERM);  // pending from before the program's first instruction
  });
  program.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio"), QStringLiteral("/SILENT")});
  const bool ended = program.waitForExit(30000);
  if (!ended) program.signal(SIGKILL);
  ASSERT_TRUE(ended) << joined(root.debugLines());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(root.debugLines().contains(QStringLiteral("frmMain - closing on signal 15")))
      << joined(root.debugLines());
}

// A lock file that cannot be made (here: no file may grow, as on a full disk) is not another
// copy: the start is refused with 1 all the same, and stderr gives the system's reason.
TEST(Program, ALockFileThatCannotBeMadeIsToldApartFromAnotherCopy) {
  ProgramRoot root;
  ProgramRun program(root);
  program.keepErrorOutput();
  program.setChildSetup([] {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG rather than killing
    const struct rlimit none { 0, 0 };
    ::setrlimit(RLIMIT_FSIZE, &none);
  });
  program.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio")});
  ASSERT_TRUE(program.waitForExit());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  const QString errors = program.errorOutput();
  EXPECT_TRUE(errors.contains(QStringLiteral("OlvaneKIV4: start refused: the lock file ") + root.lockFile() +
                              QStringLiteral(" could not be created: ") + QString::fromLocal8Bit(std::strerror(EFBIG))))
      << errors.toStdString();
  EXPECT_FALSE(errors.contains(QStringLiteral("already running"), Qt::CaseInsensitive));
  EXPECT_FALSE(QFile::exists(root.lockFile()));
}

// A machine root that cannot be written (mounted read-only), with the debug log asked for: the
// start is refused at once, its reason on stderr, and no box about the debug folder waits for a
// person first (nobody answers boxes on the offscreen platform).
TEST(Program, AReadOnlyMachineRootRefusesTheStartAtOnceWithItsReason) {
  ProgramRoot root;
  ProgramRun program(root);
  program.keepErrorOutput();
  const QByteArray path = QFile::encodeName(root.path());
  const bool privileged = ::geteuid() == 0;
  if (privileged) {
    // The root, read-only in the program's own mount namespace (root ignores file modes).
    program.setChildSetup([path] {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        ::_exit(77);
    });
  } else {
    ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner));
  }
  program.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio")});
  const bool ended = program.waitForExit(15000);
  if (!privileged) QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(ended) << "the refused start waits for a person";
  if (privileged && program.exitCode() == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  const QString errors = program.errorOutput();
  EXPECT_TRUE(errors.contains(QStringLiteral("OlvaneKIV4: start refused: the lock file ") + root.lockFile() +
                              QStringLiteral(" could not be created: ")))
      << errors.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("OlvaneKIV4: The Debug Files folder could not be created in '")))
      << errors.toStdString();
  EXPECT_TRUE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// "/Profile=" takes the value up to the next blank, or between double quotes; a name that could
// leave the profile's registry key or folder, or names nothing, ends the program as no profile.
TEST(Program, ProfileSwitchForms) {
  struct Case {
    QStringList arguments;
    QString profile;  // "" when refused
    QString shownName;
  };
  const std::vector<Case> cases{
      {{QStringLiteral("/profile=Studio"), QStringLiteral("2")}, QStringLiteral("Studio"), QStringLiteral("Studio")},
      {{QStringLiteral("/Profile=  Studio 2  ")}, QStringLiteral("  Studio 2  "), QStringLiteral("  Studio 2  ")},
      {{QStringLiteral("/Profile=a\\b")}, QString(), QStringLiteral("a\\b")},
      {{QStringLiteral("/Profile=../b")}, QString(), QStringLiteral("../b")},
      {{QStringLiteral("/Profile=..")}, QString(), QStringLiteral("..")},
      {{QStringLiteral("/Profile=a\x01z")}, QString(), QStringLiteral("a{01}z")},
      {{QStringLiteral("/Profile=   ")}, QString(), QStringLiteral("   ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char('|')).toStdString());
    ProgramRoot root;
    ProgramRun program(root);
    program.start(QStringList{QStringLiteral("/DEBUG"), QStringLiteral("/SILENT")} + c.arguments);
    const QString forcing = QStringLiteral("Command line forcing Profile '") + c.shownName + QLatin1Char('\'');
    if (!c.profile.isEmpty()) {
      ASSERT_TRUE(program.waitForLine(kShown)) << joined(root.debugLines());
      EXPECT_TRUE(root.debugLines().contains(forcing)) << joined(root.debugLines());
      EXPECT_TRUE(QDir(root.file(QStringLiteral("ProgramData/Kestrune/Olvane v3/Profiles/") + c.profile)).exists());
      program.signal(SIGTERM);
      ASSERT_TRUE(program.waitForExit());
      EXPECT_EQ(program.exitCode(), 0);
      continue;
    }
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 1);
    const QStringList lines = root.debugLines();
    QString missing;
    EXPECT_TRUE(containsInOrder(
        lines,
        {forcing,
         QStringLiteral("Refused the Profile name '") + c.shownName + QStringLiteral("': it cannot name a profile"),
         kRefusedEnd, QStringLiteral("Start TerminateTool ")},
        &missing))
        << missing.toStdString() << "\n"
        << joined(lines);
    EXPECT_FALSE(lines.contains(QStringLiteral("Creating Audio Settings Interface")));
    EXPECT_TRUE(QDir(root.file(QStringLiteral("ProgramData/Kestrune/Olvane v3/Profiles")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_FALSE(root.hiveText(QStringLiteral("HKEY_LOCAL_MACHINE")).contains(QStringLiteral("Olvane v3\\Profiles\\")));
  }
}

// The profile's own number of players is 6; "/PLAYERS=" changes it only to another number from 1.
TEST(Program, PlayersSwitchWritesItsLineOnlyWhenItChangesTheCount) {
  struct Case {
    QString argument;
    QString line;  // "" for none
  };
  const std::vector<Case> cases{
      {QStringLiteral("/PLAYERS=6"), QString()},
      {QStringLiteral("/PLAYERS=0"), QString()},
      {QStringLiteral("/PLAYERS=40000"), QString()},
      {QStringLiteral("/players=7"), QStringLiteral("Overriding NumberPlayers to 7")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument.toStdString());
    ProgramRoot root;
    root.writeHive(
        QStringLiteral("HKEY_LOCAL_MACHINE"),
        QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Olvane v3\\Profiles\\Studio\\AudioSettings]\n"
                       "\"NumberPlayers\"=dword:00000006\n\n"));
    ProgramRun program(root);
    program.start({QStringLiteral("/DEBUG"), QStringLiteral("/SILENT"), QStringLiteral("/Profile=Studio"), c.argument});
    ASSERT_TRUE(program.waitForLine(kShown)) << joined(root.debugLines());
    const QStringList lines = root.debugLines();
    const QStringList overriding = lines.filter(QStringLiteral("Overriding NumberPlayers"));
    if (c.line.isEmpty()) {
      EXPECT_TRUE(overriding.isEmpty()) << joined(lines);
    } else {
      EXPECT_EQ(overriding, QStringList{c.line});
      QString missing;
      EXPECT_TRUE(containsInOrder(lines,
                                  {QStringLiteral("Loading Profile 'Studio' into Audio Settings Interface"), c.line,
                                   QStringLiteral("Creating Playout Interface (General)")},
                                  &missing))
          << missing.toStdString();
    }
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForExit());
  }
}

// Without "/Profile=" the chooser asks, suggesting the last profile; a shutdown while it asks ends
// the program as a normal close, and the last profile stays as it was.
TEST(Program, AShutdownWhileTheChooserAsksEndsTheProgramAndKeepsTheLastProfile) {
  PrivateXServer x;
  const QString display = x.display();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  ProgramRoot root;
  root.writeHive(
      QStringLiteral("HKEY_CURRENT_USER"),
      QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrune\\Olvane v3\\Tools]\n\"LastProfile\"=\"Studio B\"\n\n"));
  ProgramRun program(root);
  program.setDisplay(display);
  program.start({QStringLiteral("/DEBUG")});
  ASSERT_TRUE(program.waitForLine(QStringLiteral("Getting Profile Name (Suggesting 'Studio B')")))
      << joined(root.debugLines());
  // The chooser is up now, and nobody answers it.
  program.signal(SIGTERM);
  ASSERT_TRUE(program.waitForExit());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const QStringList lines = root.debugLines();
  QString missing;
  EXPECT_TRUE(containsInOrder(
      lines,
      {QStringLiteral("Creating Profile Library"), QStringLiteral("Getting Profile Name (Suggesting 'Studio B')"),
       QStringLiteral("frmMain - closing on signal 15"), kRefusedEnd, QStringLiteral("Start TerminateTool ")},
      &missing))
      << missing.toStdString() << "\n"
      << joined(lines);
  EXPECT_TRUE(
      root.hiveText(QStringLiteral("HKEY_CURRENT_USER")).contains(QStringLiteral("\"LastProfile\"=\"Studio B\"")));
  EXPECT_FALSE(QFile::exists(root.lockFile()));
}

}  // namespace
}  // namespace kestrune::test
