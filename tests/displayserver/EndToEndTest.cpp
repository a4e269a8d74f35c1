// The real program: started with its own machine root, reached by a raw DAB link client over
// loopback, ended by SIGTERM.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>

#include "RawDabClient.h"
#include "platform/EventWait.h"
#include "support/PrivateXServer.h"
#include "support/TestSupport.h"

namespace kestrune::displayserver {
namespace {

// Runs the built program as a child process on a temporary machine root. A test sets the
// environment and files first, then starts the program and watches it through its log, its
// standard error, its socket and its exit code.
class MuxgateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // The directory has to exist before writeServices runs, because opening a QFile for writing
    // does not create it.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Muxgate"))));
    // Gives a valid file to begin with. startListening writes it again with the port it picks.
    writeServices(4000);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRUNE_ROOT"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard error is gathered as events are handled, so a wait has to handle events for errors
    // to grow.
    QObject::connect(&program, &QProcess::readyReadStandardError,
                     [this] { errors += QString::fromUtf8(program.readAllStandardError()); });
  }
  // A test that stopped early can leave the program running. It is ended here because the handler
  // above writes to errors, which is destroyed before program.
  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
    if (HasFailure()) std::fprintf(stderr, "muxgate's standard error:\n%s\n", qUtf8Printable(errors));
  }
  // Replaces the whole file. It is closed when the function returns, so a program started
  // afterwards reads the complete content. The second service has no DefaultText.
  void writeServices(quint16 listenPort) {
    QFile ini(root.filePath(QStringLiteral("Muxgate/services.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[General]\r\nListenPort=" + QByteArray::number(listenPort) +
              "\r\nServiceCount=2\r\n"
              "[Service1]\r\nName=Kestrune FM\r\nPassword=fm-secret\r\nDefaultText=Kestrune FM - your station\r\n"
              "[Service2]\r\nName=Kestrune Gold\r\nPassword=gold\r\n");
  }
  // Today's debug log of the program (it runs with /DEBUG=NORMAL).
  QString debugLog() const {
    // Joins the logs found at this moment and gives an empty string when there are none yet, so it
    // can be called repeatedly while the program starts.
    QString all;
    for (const QFileInfo& f :
         QDir(root.filePath(QStringLiteral("DebugFiles"))).entryInfoList({QStringLiteral("*.log")})) {
      QFile file(f.filePath());
      if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
    }
    return all;
  }
  // Starts the program on a port that was free a moment ago and, when the program cannot listen
  // there (another program took it meanwhile), again on another. True once its log says it
  // listens; nothing connects to the port before that.
  bool startListening() {
    // Five attempts bound the search for a port. Another attempt is made after a listening
    // problem; a program that fails in some other way ends the search at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port = test::freePort();
      writeServices(port);
      // Old logs and old error text would otherwise be taken for the result of this attempt.
      QDir(root.filePath(QStringLiteral("DebugFiles"))).removeRecursively();
      errors.clear();
      program.start(QStringLiteral(MUXGATE_PROGRAM), {QStringLiteral("/DEBUG=NORMAL")});
      if (!program.waitForStarted(test::kPatienceMs)) return false;
      // The space after the number keeps a shorter port from matching a longer one: "port 5000 "
      // is not found in "port 50001 ".
      const QString listening = QStringLiteral("listening on port %1 ").arg(port);
      // Ends on success, on a reported problem or on the program's exit, so a failed start does
      // not use up the whole 15 seconds.
      waitUntil(
          [&] {
            return debugLog().contains(listening) || errors.contains(QStringLiteral("There was a problem")) ||
                   program.state() == QProcess::NotRunning;
          },
          15000, nullptr, 50);
      if (debugLog().contains(listening)) return true;
      // The process must be gone before the next attempt, as a QProcess that is still running
      // cannot be started again.
      program.kill();
      program.waitForFinished(5000);
      if (!errors.contains(QStringLiteral("There was a problem listening"))) return false;
    }
    return false;
  }
  // The windows go to that X display rather than offscreen; false when there is none.
  bool showWindowsOn(const QString& display) {
    // Builds on the environment from SetUp, so the private machine root stays in force. It has to
    // be called before the program starts, because a running process keeps the environment it was
    // given.
    QProcessEnvironment env = program.processEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(env);
    return !display.isEmpty();
  }
  // Gives null when the program did not come to listen, so callers check the pointer before they
  // ask whether the client is connected.
  std::unique_ptr<test::RawDabClient> connectWhenListening() {
    if (!startListening()) return nullptr;
    return std::make_unique<test::RawDabClient>(port);
  }

  QTemporaryDir root;
  quint16 port = 0;
  QProcess program;
  QString errors;  // what the program wrote to standard error
};

// Walks one connection through the protocol, then ends the program by signal and looks at what it
// left behind. The order matters, as each command depends on the state the earlier ones reached.
TEST_F(MuxgateProgram, ServesTheLinkAndClosesOnSigtermWritingItsWindowState) {
  auto client = connectWhenListening();
  ASSERT_TRUE(client && client->connected()) << "muxgate did not listen on port " << port;

  EXPECT_EQ(client->exchange({QStringLiteral("RS_DLS_CLIENT")}, 1), QStringList{QStringLiteral("RS_DLS_SERVER")});
  // A refused version leaves the link open, so the client can offer version 1 next on the same
  // connection.
  EXPECT_EQ(client->exchange({QStringLiteral("RS_DLS_VERSION 2")}, 1), QStringList{QStringLiteral("FAIL")});
  EXPECT_EQ(client->exchange({QStringLiteral("RS_DLS_VERSION 1")}, 1), QStringList{QStringLiteral("OK")});
  // The version is agreed but no service is logged on yet, so a text is refused. The same command
  // succeeds after the logon.
  EXPECT_EQ(client->exchange({QStringLiteral("SET_DLS too early")}, 1), QStringList{QStringLiteral("FAIL")});
  // Two lines get one answer: it comes when both the service and the password are known.
  EXPECT_EQ(client->exchange({QStringLiteral("SERVICE Kestrune FM"), QStringLiteral("PASSWORD fm-secret")}, 1),
            QStringList{QStringLiteral("OK")});
  EXPECT_EQ(client->exchange({QStringLiteral("SET_DLS Now playing: The Tune - The Band")}, 1),
            QStringList{QStringLiteral("OK")});
  EXPECT_EQ(client->exchange({QStringLiteral("CLEAR_DLS")}, 1), QStringList{QStringLiteral("OK")});
  EXPECT_EQ(client->exchange({QStringLiteral("WHAT_IS_THIS")}, 1), QStringList{QStringLiteral("FAIL")});

  // A second client for the same service is refused and closed; the first is not disturbed.
  test::RawDabClient intruder(port);
  EXPECT_FALSE(intruder.logOn(QStringLiteral("Kestrune FM"), QStringLiteral("fm-secret")));
  EXPECT_TRUE(intruder.waitClosed());
  EXPECT_EQ(client->exchange({QStringLiteral("SET_DLS Still here")}, 1), QStringList{QStringLiteral("OK")});

  ASSERT_TRUE(test::signalRunning(program, SIGTERM));
  ASSERT_TRUE(program.waitForFinished(test::kPatienceMs));
  // NormalExit means that the program caught the signal and returned by itself. A process killed
  // by SIGTERM would be reported as a crash.
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(client->waitClosed());

  // Read after the process has ended, since the window state is written on closing.
  QFile hive(root.filePath(QStringLiteral("registry/HKEY_LOCAL_MACHINE.reg")));
  ASSERT_TRUE(hive.open(QIODevice::ReadOnly)) << "the registry file was not written";
  const QString text = QString::fromUtf8(hive.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Muxgate]"), Qt::CaseInsensitive))
      << text.toStdString();
  for (const char* value : {"\"Position.Left\"=\"0\"", "\"Position.Top\"=\"0\"", "\"Position.MiniMode\"=\"0\"",
                            "\"Position.AlwaysOnTop\"=\"0\""})
    EXPECT_TRUE(text.contains(QString::fromLatin1(value))) << value << "\n" << text.toStdString();
}

// The same orderly end for the interrupt signal, with a client still logged on.
TEST_F(MuxgateProgram, SigintClosesItToo) {
  auto client = connectWhenListening();
  ASSERT_TRUE(client && client->connected());
  EXPECT_TRUE(client->logOn(QStringLiteral("Kestrune Gold"), QStringLiteral("gold")));
  ASSERT_TRUE(test::signalRunning(program, SIGINT));
  ASSERT_TRUE(program.waitForFinished(test::kPatienceMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

// Without services.ini the program asks for its settings first. A signal during that prompt must
// end it with code 0, write no services.ini and still save the window state.
TEST_F(MuxgateProgram, SigtermDuringTheFirstRunPromptClosesWithoutAsking) {
  test::PrivateXServer x;
  ASSERT_TRUE(showWindowsOn(x.display()));
  QFile::remove(root.filePath(QStringLiteral("Muxgate/services.ini")));
  program.start(QStringLiteral(MUXGATE_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted(test::kPatienceMs));
  // The port prompt comes up (on the test's own display, where nobody answers it) once the
  // program takes the shutdown signals.
  ASSERT_TRUE(test::eventually("the program to catch SIGTERM",
                               [&] { return test::catchesSignal(program.processId(), SIGTERM); }));
  ASSERT_EQ(program.state(), QProcess::Running);
  ASSERT_TRUE(test::signalRunning(program, SIGTERM));
  ASSERT_TRUE(program.waitForFinished(test::kPatienceMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("Muxgate/services.ini"))));
  QFile hive(root.filePath(QStringLiteral("registry/HKEY_LOCAL_MACHINE.reg")));
  ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(hive.readAll()).contains(QStringLiteral("\"Position.MiniMode\"=\"0\"")));
}

// A start that was refused has to end with 1 even when a signal closes the report, whereas the
// same signal during the first-run prompt gives 0.
TEST_F(MuxgateProgram, ARefusedStartEndsWithOneAlsoWhenSigtermClosesItsReport) {
  test::PrivateXServer x;  // where the report's box can be shown and stays up
  ASSERT_TRUE(showWindowsOn(x.display()));
  // Holds the port for the whole test, so the program cannot listen there.
  QTcpServer taken;  // the port is someone else's
  ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
  writeServices(taken.serverPort());
  program.start(QStringLiteral(MUXGATE_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted(test::kPatienceMs));
  // The report reaches standard error while its box waits for someone to close it.
  const QString report = QStringLiteral(
                             "There was a problem listening for DAB link clients on TCP port %1 and the "
                             "error's description was reported as")
                             .arg(taken.serverPort());
  // The report is read from standard error, which arrives while the box is open. The wait also
  // ends if the program exits, and the check of its state below then fails.
  waitUntil([&] { return errors.contains(report) || program.state() == QProcess::NotRunning; }, 15000, nullptr, 50);
  EXPECT_TRUE(errors.contains(report)) << errors.toStdString();
  ASSERT_EQ(program.state(), QProcess::Running) << "the report box is up";
  ASSERT_TRUE(test::signalRunning(program, SIGTERM));
  ASSERT_TRUE(program.waitForFinished(test::kPatienceMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
}

}  // namespace
}  // namespace kestrune::displayserver
