// The client control against the server control, both in this process, over loopback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "LinkTestSupport.h"
#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

constexpr int kUnitMs = 50;  // one "second" of both ends

struct LinkFixture : ::testing::Test {
  Muxgate server;
  ServerEvents serverEvents{server};
  DABClient client;
  ClientEvents clientEvents{client};

  void SetUp() override {
    server.setListenPort(0);
    server.setTimeUnitMs(kUnitMs);
    server.setMsgTimeOut(1000);
    server.AddService(QStringLiteral("Radio One"), QStringLiteral("secret"), QStringLiteral("Welcome"));
    server.ChangeServicePassword(QStringLiteral("Radio One"), QStringLiteral("s3cret-pw"), QStringLiteral("s3cret-pw"));
    ASSERT_TRUE(server.Listen());
    client.setTimeUnitMs(kUnitMs);
    client.setPollInterval(60);
    client.setMsgPollInterval(60);
    client.setTimeOut(300);  // out of the way: a loaded machine may take long to answer
    serverEvents.clear();
  }
  // Logs on from the Connected handler, as the DAB output does.
  void logOn(const QString& password) {
    QObject::connect(&client, &DABClient::Connected,
                     [this, password] { client.ServiceLogin(QStringLiteral("Radio One"), password); });
    ASSERT_EQ(client.Connect(QStringLiteral("127.0.0.1"), server.boundPort()), DABRSuccess);
  }
};

}  // namespace

TEST_F(LinkFixture, LogsOnSetsClearsAndCloses) {
  logOn(QStringLiteral("s3cret-pw"));
  ASSERT_TRUE(serverEvents.waitFor(QStringLiteral("ClientLogin(Radio One|1|127.0.0.1)")));
  // The server's event comes before its answer reaches the client.
  ASSERT_TRUE(clientEvents.waitFor(QStringLiteral("LoginSuccess")));
  EXPECT_EQ(client.State(), DABLoggedOn);
  EXPECT_FALSE(serverEvents.sourceNames.value(0).isEmpty());
  clientEvents.clear();
  serverEvents.clear();

  client.SetDLS(QStringLiteral("Artist - Title"));
  ASSERT_TRUE(serverEvents.waitFor(QStringLiteral("SetDLS(Radio One|Artist - Title)")));
  ASSERT_TRUE(clientEvents.waitFor(QStringLiteral("SetDLSSuccess")));

  // A text goes out up to its first CR: what follows never reaches the server as a command.
  serverEvents.clear();
  clientEvents.clear();
  client.SetDLS(QStringLiteral("First\rCLOSE_DLS\rSET_DLS Second"));
  ASSERT_TRUE(serverEvents.waitFor(QStringLiteral("SetDLS(Radio One|First)")));
  ASSERT_TRUE(clientEvents.waitFor(QStringLiteral("SetDLSSuccess")));
  pump(80);
  EXPECT_EQ(serverEvents.arrivals, QStringList({"Data Arrival: SET_DLS First\r"}));
  EXPECT_EQ(serverEvents.events, QStringList({"SetDLS(Radio One|First)"}));
  EXPECT_EQ(clientEvents.events, QStringList({"SetDLSSuccess"}));
  EXPECT_EQ(client.State(), DABLoggedOn);

  client.ClearDLS();
  ASSERT_TRUE(serverEvents.waitFor(QStringLiteral("ClearDLS(Radio One|Welcome)")));
  ASSERT_TRUE(clientEvents.waitFor(QStringLiteral("ClearDLSSuccess")));

  serverEvents.clear();
  EXPECT_EQ(client.CloseConnection(), DABRSuccess);
  ASSERT_TRUE(serverEvents.waitFor(QStringLiteral("ClientTerminate(Radio One)")));
  EXPECT_EQ(serverEvents.events, QStringList({"ClearDLS(Radio One|Welcome)", "ClientTerminate(Radio One)"}));
  EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
}

TEST_F(LinkFixture, RefusedLogonEndsTheLinkWithClosed) {
  logOn(QStringLiteral("wrong"));
  ASSERT_TRUE(clientEvents.waitFor(QStringLiteral("Closed")));
  // The server's answer to the password line settles the logon; its close then ends the link.
  EXPECT_EQ(clientEvents.events, QStringList({"VersionSuccess(1)", "Connected", "LoginFailure", "Closed"}));
  EXPECT_EQ(serverEvents.events, QStringList({"ClientLogin(Radio One|0|127.0.0.1)"}));
  EXPECT_EQ(client.State(), DABClosed);
}

TEST_F(LinkFixture, RefreshKeepsTheTextOnAirAndSilenceLetsItFallBack) {
  // The server counts its time-out on the test clock, which moves one "second" per refresh.
  ScopedFixedClock clock;
  server.setMsgTimeOut(3);
  client.setMsgPollInterval(1);
  logOn(QStringLiteral("s3cret-pw"));
  ASSERT_TRUE(clientEvents.waitFor(QStringLiteral("LoginSuccess")));
  client.SetDLS(QStringLiteral("On air"));
  ASSERT_TRUE(serverEvents.waitFor(QStringLiteral("SetDLS(Radio One|On air)")));
  serverEvents.clear();
  for (int i = 0; i < 12; ++i) {
    const qsizetype before = serverEvents.arrivals.size();
    ASSERT_TRUE(eventually("a refresh", [&] { return serverEvents.arrivals.size() > before; }));
    Clock::advance(kUnitMs);
  }
  EXPECT_TRUE(serverEvents.events.isEmpty()) << serverEvents.events.join(", ").toStdString();
  client.setMsgPollInterval(60);  // the refresh stops for a long while
  EXPECT_TRUE(eventually("the fall-back once the refresh stopped", [&] {
    Clock::advance(kUnitMs);
    return serverEvents.events.contains(QStringLiteral("ClearDLS(Radio One|Welcome)"));
  }));
}

TEST_F(LinkFixture, TraceLinesNeverHoldThePassword) {
  QTemporaryDir logs;
  dab::adoptHostSettings(1252, -1, logs.path(), QStringLiteral("dabtests"));
  logOn(QStringLiteral("s3cret-pw"));
  ASSERT_TRUE(clientEvents.waitFor(QStringLiteral("LoginSuccess")));
  ASSERT_TRUE(serverEvents.waitFor(QStringLiteral("ClientLogin(Radio One|1|127.0.0.1)")));
  dab::adoptHostSettings(1252, 0, QString(), QStringLiteral("dabtests"));
  QByteArray written;
  for (const QFileInfo& file : QDir(logs.path()).entryInfoList(QDir::Files)) {
    QFile f(file.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    written += f.readAll();
  }
  EXPECT_TRUE(written.contains("PASSWORD ********")) << written.toStdString();
  EXPECT_FALSE(written.contains("s3cret-pw")) << written.toStdString();
}

// The library is a real shared library that shows only the two controls and their types.
TEST(DabLibrary, ExportsOnlyTheControlsAndTheirTypes) {
  const QString library = QStringLiteral(KESTRUNE_BINARY_DIR "/src/dablink/libdab.so.1");
  ASSERT_TRUE(QFile::exists(library));
  QProcess nm;
  nm.start(QStringLiteral("nm"), {"-DC", "--defined-only", library});
  ASSERT_TRUE(nm.waitForFinished(30000));
  const QStringList lines = QString::fromLatin1(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  for (const QString& line : lines) {
    const QString symbol = line.section(' ', 2);
    if (symbol.startsWith(QLatin1String("_")) || symbol.isEmpty()) continue;  // _edata, _end, __bss_start
    const bool ours = symbol.contains(QLatin1String("kestrune::DABClient")) ||
                      symbol.contains(QLatin1String("kestrune::Muxgate")) ||
                      symbol.startsWith(QLatin1String("kestrune::dab::"));
    EXPECT_TRUE(ours) << symbol.toStdString();
  }
}
