// The real program and its display: on an X server of its own (Xvfb) that goes away under it,
// and started with no display at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "ProgramRun.h"
#include "support/Patience.h"

namespace kestrune::test {
namespace {

const QString kTitle = QStringLiteral("Kestrune Olvane KIV v4.0");

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// An X server of the test's own on a display nobody uses (Xvfb picks it and says which).
class PrivateXServer {
 public:
  PrivateXServer() {
    server_.setProgram(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start();
  }
  ~PrivateXServer() { stop(); }
  // ":<number>" once the server listens; empty when it did not start.
  QString display() {
    waitFor([&] { return server_.state() == QProcess::NotRunning || server_.canReadLine(); });
    if (number_.isEmpty() && server_.canReadLine()) number_ = QString::fromLatin1(server_.readLine().trimmed());
    return number_.isEmpty() ? QString() : QLatin1Char(':') + number_;
  }
  // True once a viewable window of that name stands on the server.
  bool showsWindow(const QString& name) const {
    QProcess info;
    info.start(QStringLiteral("xwininfo"),
               {QStringLiteral("-display"), QLatin1Char(':') + number_, QStringLiteral("-name"), name});
    info.waitForFinished(kPatienceMs);
    return info.exitCode() == 0 && info.readAllStandardOutput().contains("IsViewable");
  }
  void stop() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.kill();
    server_.waitForFinished(kPatienceMs);
  }

 private:
  QProcess server_;
  QString number_;
};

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
  program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  program.setEnvironment(QStringLiteral("DISPLAY"), display);
  program.setEnvironment(QStringLiteral("WAYLAND_DISPLAY"), QString());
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

}  // namespace
}  // namespace kestrune::test
