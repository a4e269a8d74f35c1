// The real program: started with its own machine root, reached by a raw DAB link client over
// loopback, ended by SIGTERM.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "RawDabClient.h"
#include "platform/EventWait.h"

namespace kestrune::displayserver {
namespace {

class MuxgateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Muxgate"))));
    QFile ini(root.filePath(QStringLiteral("Muxgate/services.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\r\nListenPort=" + QByteArray::number(port) +
              "\r\nServiceCount=2\r\n"
              "[Service1]\r\nName=Kestrune FM\r\nPassword=fm-secret\r\nDefaultText=Kestrune FM - your station\r\n"
              "[Service2]\r\nName=Kestrune Gold\r\nPassword=gold\r\n");
    ini.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRUNE_ROOT"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
  }
  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }
  // Connects once the program listens.
  std::unique_ptr<test::RawDabClient> connectWhenListening() {
    std::unique_ptr<test::RawDabClient> client;
    waitUntil(
        [&] {
          client = std::make_unique<test::RawDabClient>(port, 500);
          return client->connected() || program.state() == QProcess::NotRunning;
        },
        15000, nullptr, 100);
    return client;
  }

  QTemporaryDir root;
  quint16 port = test::freePort();
  QProcess program;
};

TEST_F(MuxgateProgram, ServesTheLinkAndClosesOnSigtermWritingItsWindowState) {
  program.start(QStringLiteral(MUXGATE_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted(5000));
  auto client = connectWhenListening();
  ASSERT_TRUE(client && client->connected()) << "muxgate did not listen on port " << port;

  EXPECT_EQ(client->exchange({QStringLiteral("RS_DLS_CLIENT")}, 1), QStringList{QStringLiteral("RS_DLS_SERVER")});
  EXPECT_EQ(client->exchange({QStringLiteral("RS_DLS_VERSION 2")}, 1), QStringList{QStringLiteral("FAIL")});
  EXPECT_EQ(client->exchange({QStringLiteral("RS_DLS_VERSION 1")}, 1), QStringList{QStringLiteral("OK")});
  EXPECT_EQ(client->exchange({QStringLiteral("SET_DLS too early")}, 1), QStringList{QStringLiteral("FAIL")});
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

  ::kill(pid_t(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(client->waitClosed());

  QFile hive(root.filePath(QStringLiteral("registry/HKEY_LOCAL_MACHINE.reg")));
  ASSERT_TRUE(hive.open(QIODevice::ReadOnly)) << "the registry file was not written";
  const QString text = QString::fromUtf8(hive.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Muxgate]"), Qt::CaseInsensitive))
      << text.toStdString();
  for (const char* value : {"\"Position.Left\"=\"0\"", "\"Position.Top\"=\"0\"", "\"Position.MiniMode\"=\"0\"",
                            "\"Position.AlwaysOnTop\"=\"0\""})
    EXPECT_TRUE(text.contains(QString::fromLatin1(value))) << value << "\n" << text.toStdString();
}

TEST_F(MuxgateProgram, SigintClosesItToo) {
  program.start(QStringLiteral(MUXGATE_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted(5000));
  auto client = connectWhenListening();
  ASSERT_TRUE(client && client->connected());
  EXPECT_TRUE(client->logOn(QStringLiteral("Kestrune Gold"), QStringLiteral("gold")));
  ::kill(pid_t(program.processId()), SIGINT);
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(MuxgateProgram, SigtermDuringTheFirstRunPromptClosesWithoutAsking) {
  QFile::remove(root.filePath(QStringLiteral("Muxgate/services.ini")));
  program.start(QStringLiteral(MUXGATE_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted(5000));
  // The port prompt is up (on the offscreen platform nobody can answer it).
  pumpEvents(1500);
  ASSERT_EQ(program.state(), QProcess::Running);
  ::kill(pid_t(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("Muxgate/services.ini"))));
  QFile hive(root.filePath(QStringLiteral("registry/HKEY_LOCAL_MACHINE.reg")));
  ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(hive.readAll()).contains(QStringLiteral("\"Position.MiniMode\"=\"0\"")));
}

}  // namespace
}  // namespace kestrune::displayserver
