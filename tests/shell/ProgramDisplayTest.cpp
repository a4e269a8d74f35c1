// The real programs and their display: on an X server of their own (Xvfb) that goes away under
// them, started with no display at all, and every refused start, answered as a person would.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ProgramRun.h"
#include "common/InstanceLock.h"
#include "platform/EventWait.h"
#include "support/Patience.h"
#include "support/PrivateXServer.h"

namespace kestrune::test {
namespace {

const QString kTitle = QStringLiteral("Kestrune Olvane KIV v4.0");

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// The X server goes away under the running program (a log-out, an X server restart, a remote
// session that ends): it ends with 1, no crash, says so on stderr and in the debug log, and the
// settings are as they were.
TEST(ProgramDisplay, ALostDisplayEndsItWithOneAndALineAndKeepsTheSettings) {
  PrivateXServer x;
  const QString display = x.display();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  ProgramRoot root;
  root.writeHive(QStringLiteral("HKEY_LOCAL_MACHINE"),
                 QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Olvane KIV v4\\Profiles\\Studio]\n"
                                "\"NumberServices\"=dword:00000001\n\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Olvane KIV v4\\Profiles\\Studio\\Service1]\n"
                                "\"ServiceName\"=\"Morning Show\"\n\n"));
  ProgramRun program(root);
  program.keepErrorOutput();
  program.setDisplay(display);
  program.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio")});
  ASSERT_TRUE(program.waitForLine(QStringLiteral("Shown Services OK"))) << joined(root.debugLines());
  ASSERT_TRUE(eventually("the main window on " + display.toStdString(), [&] { return x.showsWindow(kTitle); }));
  const QString machine = root.hiveText(QStringLiteral("HKEY_LOCAL_MACHINE"));
  const QString user = root.hiveText(QStringLiteral("HKEY_CURRENT_USER"));
  ASSERT_TRUE(machine.contains(QStringLiteral("\"ServiceName\"=\"Morning Show\""))) << machine.toStdString();

  x.stop();
  ASSERT_TRUE(program.waitForExit()) << "still running without its display";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "crashed";
  EXPECT_EQ(program.exitCode(), 1);
  const QString line = QStringLiteral("the connection to the display ") + display + QStringLiteral(" was lost");
  const QString errors = program.errorOutput();
  EXPECT_TRUE(errors.contains(QStringLiteral("OlvaneKIV4: ") + line + QStringLiteral(": the program ends\n")))
      << errors.toStdString();
  EXPECT_TRUE(root.debugLines().contains(QStringLiteral("Exit as ") + line)) << joined(root.debugLines());
  EXPECT_EQ(root.hiveText(QStringLiteral("HKEY_LOCAL_MACHINE")), machine);
  EXPECT_EQ(root.hiveText(QStringLiteral("HKEY_CURRENT_USER")), user);
}

// With no display to open, the start is refused with 1 and one line that says why, rather than
// Qt's abort; nothing is written below the machine root.
TEST(ProgramDisplay, AStartWithoutADisplayIsRefusedWithOneAndSaysWhy) {
  // A display number with no server behind it.
  int unused = 5000;
  while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused))) ++unused;
  const QString dead = QStringLiteral(":%1").arg(unused);
  struct Case {
    const char* name;
    QString platform;  // null: not set
    QString display;   // null: not set
    QString reason;
  };
  const Case cases[] = {
      {"nothing set", QString(), QString(), QStringLiteral("DISPLAY is not set")},
      {"the X11 platform named", QStringLiteral("xcb"), QString(), QStringLiteral("DISPLAY is not set")},
      {"a display with no server", QString(), dead, QStringLiteral("could not connect to display ") + dead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRoot root;
    ProgramRun program(root);
    program.keepErrorOutput();
    program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
    program.setEnvironment(QStringLiteral("DISPLAY"), c.display);
    program.setEnvironment(QStringLiteral("WAYLAND_DISPLAY"), QString());
    program.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=Studio")});
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "aborted";
    EXPECT_EQ(program.exitCode(), 1);
    const QString errors = program.errorOutput();
    EXPECT_TRUE(errors.endsWith(QStringLiteral("OlvaneKIV4: start refused: no display to show the windows on (") +
                                c.reason + QStringLiteral(")\n")))
        << errors.toStdString();
    EXPECT_TRUE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  }
}

// What a person does at each window the program shows until it ends: `answer`, xdotool's
// arguments with "{w}" for the window (a key pressed in it, a click). False when it did not end in
// time.
bool answerUntilEnded(ProgramRun& program, const QString& display, const QStringList& answer) {
  auto xdotool = [&](const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(kPatienceMs);
    return QString::fromLatin1(tool.readAllStandardOutput());
  };
  return waitUntil(
             [&] {
               if (!program.running()) return true;
               const QString windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::number(program.processId())});
               for (const QString& window : windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                 QStringList arguments = answer;
                 arguments.replaceInStrings(QStringLiteral("{w}"), window);
                 xdotool(arguments);
               }
               return !program.running();
             },
             60000, nullptr, 200) == WaitResult::Done;
}

// Every refused start of both programs ends with 1 and says why in one line on stderr
// ("<program>: start refused: <reason>"), which a terminal shows and systemd keeps with the
// unit's status, also when its reason came up in a box that a person closed first. Where no box
// can be shown (the offscreen platform, a headless start) the refusals whose boxes would wait for
// an answer end at once, with the same line.
TEST(ProgramRefusals, EachEndsWithOneAndOneLineThatSaysWhy) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "no xdotool";
  PrivateXServer x;
  const QString display = x.display();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  const QString olvane = QStringLiteral(OLVANEKIV4_PROGRAM), muxgate = QStringLiteral(MUXGATE_PROGRAM);
  QTcpServer taken;  // a port someone else listens on
  ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
  const bool privileged = ::geteuid() == 0;
  struct Case {
    const char* name;
    QString program;
    QStringList arguments;
    QStringList answer;  // to each window shown (answerUntilEnded); empty: started without a display
    std::function<void(const ProgramRoot&, ProgramRun&)> setUp;
    std::function<QString(const ProgramRoot&)> reason;  // the line's reason, or its start (ends with "...")
    QString unseen = {};  // offscreen: the start of a box's text that nobody saw, which stderr holds instead
  };
  auto writeServices = [](const ProgramRoot& root, const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("Muxgate"))));
    QFile ini(root.file(QStringLiteral("Muxgate/services.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text);
  };
  const QStringList ok{QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("{w}"),
                       QStringLiteral("key"), QStringLiteral("Return")};
  QStringList cancel = ok;
  cancel.last() = QStringLiteral("Escape");
  // The input box's Cancel, at its lower left.
  const QStringList cancelInput{QStringLiteral("mousemove"), QStringLiteral("--window"), QStringLiteral("{w}"),
                                QStringLiteral("52"),        QStringLiteral("70"),       QStringLiteral("click"),
                                QStringLiteral("1")};
  std::unique_ptr<InstanceLock> otherCopy;
  // The machine root cannot be written: read-only in the program's own mount namespace for root
  // (which ignores file modes), else by its mode.
  auto readOnly = [privileged](const ProgramRoot& root, ProgramRun& program) {
    const QByteArray path = QFile::encodeName(root.path());
    if (!privileged) {
      ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner));
      return;
    }
    program.setChildSetup([path] {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        ::_exit(77);
    });
  };
  // The number of a process that has ended.
  QProcess gone;
  gone.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0")});
  ASSERT_TRUE(gone.waitForStarted(kPatienceMs));
  const qint64 ended = gone.processId();
  ASSERT_TRUE(gone.waitForFinished(kPatienceMs));
  const std::vector<Case> cases{
      {"another copy runs",
       olvane,
       {QStringLiteral("/Profile=Studio")},
       ok,
       [&](const ProgramRoot& root, ProgramRun&) {
         otherCopy = std::make_unique<InstanceLock>(root.lockFile());
         ASSERT_EQ(otherCopy->tryTake(), InstanceLock::Result::Taken);
       },
       [](const ProgramRoot& root) {
         return QStringLiteral("another copy is running (it holds ") + root.lockFile() + QLatin1Char(')');
       }},
      // The instance of olvanekiv4@Radio-One.service.
      {"a profile name that cannot be one",
       olvane,
       {QStringLiteral("/Profile=Radio/One")},
       ok,
       nullptr,
       [](const ProgramRoot&) {
         return QStringLiteral(
             "the profile name 'Radio/One' cannot name a profile (it is blank, or holds '/', '\\', "
             "'..' or a control character)");
       }},
      {"the profile chooser cancelled",
       olvane,
       {},
       cancel,
       nullptr,
       [](const ProgramRoot&) { return QStringLiteral("no profile was chosen"); }},
      {"a folder where the lock file belongs",
       olvane,
       {QStringLiteral("/Profile=Studio")},
       ok,
       [](const ProgramRoot& root, ProgramRun&) { ASSERT_TRUE(QDir().mkpath(root.lockFile())); },
       [](const ProgramRoot& root) { return QStringLiteral("the lock file ") + root.lockFile() + " is a folder"; }},
      {"the lock of a copy that died, on a read-only machine root",
       olvane,
       {QStringLiteral("/Profile=Studio")},
       ok,
       [&](const ProgramRoot& root, ProgramRun& program) {
         QFile lock(root.lockFile());
         ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
         lock.write(QByteArray::number(ended) + "\nolvanekiv4\n" + QSysInfo::machineHostName().toUtf8() + '\n');
         lock.close();
         readOnly(root, program);
       },
       [&](const ProgramRoot& root) {
         return QStringLiteral("the lock file ") + root.lockFile() +
                QStringLiteral(" was left by a copy that has ended (process %1) and could not be removed: ")
                    .arg(ended) +
                QString::fromLocal8Bit(std::strerror(privileged ? EROFS : EACCES));
       }},
      {"a read-only machine root, told not to check for another copy",
       olvane,
       {QStringLiteral("/Profile=Studio"), QStringLiteral("/NOPREVCHECK")},
       ok,
       readOnly,
       [](const ProgramRoot& root) {
         return QStringLiteral("the profile 'Studio' could not be opened: its settings could not be written below ") +
                root.path();
       },
       QStringLiteral("Kestrune Olvane KIV v4.0: There was a problem with the program's settings")},
      {"no display",
       olvane,
       {QStringLiteral("/Profile=Studio")},
       {},
       nullptr,
       [](const ProgramRoot&) { return QStringLiteral("no display to show the windows on (DISPLAY is not set)"); }},
      {"Muxgate without a display",
       muxgate,
       {},
       {},
       [&](const ProgramRoot& root, ProgramRun&) {
         writeServices(root, "[General]\r\nListenPort=" + QByteArray::number(taken.serverPort()) +
                                 "\r\nServiceCount=1\r\n[Service1]\r\nName=FM\r\n");
       },
       [](const ProgramRoot&) { return QStringLiteral("no display to show the windows on (DISPLAY is not set)"); }},
      {"Muxgate on a port that is taken",
       muxgate,
       {},
       ok,
       [&](const ProgramRoot& root, ProgramRun&) {
         writeServices(root, "[General]\r\nListenPort=" + QByteArray::number(taken.serverPort()) +
                                 "\r\nServiceCount=1\r\n[Service1]\r\nName=FM\r\n");
       },
       [&](const ProgramRoot&) {
         return QStringLiteral(
                    "There was a problem listening for DAB link clients on TCP port %1 and the error's "
                    "description was reported as...")
             .arg(taken.serverPort());
       }},
      {"Muxgate with a ListenPort that is no TCP port",
       muxgate,
       {},
       ok,
       [&](const ProgramRoot& root, ProgramRun&) {
         writeServices(root, "[General]\r\nListenPort=70000\r\nServiceCount=1\r\n[Service1]\r\nName=FM\r\n");
       },
       [](const ProgramRoot&) {
         return QStringLiteral(
             "There was a problem starting the server and the error's description was reported as...");
       }},
      {"Muxgate's first-run prompt for its port cancelled",
       muxgate,
       {},
       cancelInput,
       nullptr,
       [](const ProgramRoot& root) {
         return QStringLiteral("no TCP port to listen on was given (ListenPort in ") +
                root.file(QStringLiteral("Muxgate/services.ini")) + QLatin1Char(')');
       }},
      {"Muxgate's first-run prompt for its service cancelled",
       muxgate,
       {},
       cancelInput,
       [&](const ProgramRoot& root, ProgramRun&) {
         writeServices(root, "[General]\r\nListenPort=" + QByteArray::number(taken.serverPort()) + "\r\n");
       },
       [](const ProgramRoot& root) {
         return QStringLiteral("no service was given (its login name, for ") +
                root.file(QStringLiteral("Muxgate/services.ini")) + QLatin1Char(')');
       }},
  };
  // On a display a person answers each box; offscreen nobody can, and the start ends at once.
  for (const bool answered : {true, false}) {
    for (const Case& c : cases) {
      if (!answered && c.answer.isEmpty()) continue;  // no display either way
      SCOPED_TRACE(std::string(c.name) + (answered ? ", answered on a display" : ", offscreen"));
      ProgramRoot root;
      ProgramRun program(root);
      program.setProgram(c.program);
      program.keepErrorOutput();
      const bool onDisplay = answered && !c.answer.isEmpty();
      if (onDisplay) {
        program.setDisplay(display);
      } else {
        program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"),
                               c.answer.isEmpty() ? QString() : QStringLiteral("offscreen"));
        program.setEnvironment(QStringLiteral("DISPLAY"), QString());
        program.setEnvironment(QStringLiteral("WAYLAND_DISPLAY"), QString());
      }
      if (c.setUp) c.setUp(root, program);
      if (::testing::Test::HasFatalFailure()) return;
      program.start(c.arguments);
      const bool ended = onDisplay ? answerUntilEnded(program, display, c.answer) : program.waitForExit(kPatienceMs);
      QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      otherCopy.reset();
      ASSERT_TRUE(ended) << "still up";
      program.waitForExit();
      if (privileged && program.exitCode() == 77) {
        std::printf("no private mount namespace here: case \"%s\" left out\n", c.name);
        continue;
      }
      EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "aborted";
      EXPECT_EQ(program.exitCode(), 1);
      // Qt's own warnings, and offscreen the text of a box nobody saw, may stand beside it; the
      // program's lines start with its name.
      const QString name = QFileInfo(c.program).fileName() == QLatin1String("muxgate") ? QStringLiteral("Muxgate: ")
                                                                                       : QStringLiteral("OlvaneKIV4: ");
      const QString errors = program.errorOutput();
      QStringList own;
      for (const QString& line : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(name)) own << line;
      EXPECT_EQ(own.size(), 1) << errors.toStdString();
      if (!onDisplay && !c.unseen.isEmpty()) {
        EXPECT_TRUE(errors.contains(c.unseen)) << errors.toStdString();
      }
      if (own.size() != 1) continue;
      const QString expected = name + QStringLiteral("start refused: ") + c.reason(root);
      if (expected.endsWith(QLatin1String("...")))
        EXPECT_TRUE(own[0].startsWith(expected.chopped(3))) << own[0].toStdString();
      else
        EXPECT_EQ(own[0].toStdString(), expected.toStdString());
    }
  }
}

}  // namespace
}  // namespace kestrune::test
