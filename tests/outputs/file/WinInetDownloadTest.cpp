// DownloadFile, the proxy setting and the handling of passwords, with peers on 127.0.0.1: the
// pyftpdlib server, and a small server of the test's own (answered while the transfer keeps the
// message loop running).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "common/DebugLog.h"
#include "outputs/file/FtpSession.h"
#include "outputs/file/WinInet.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::wininet;
using kestrune::test::EchoingFtpServer;
using kestrune::test::FtpTestServer;
using kestrune::test::readFile;
using kestrune::test::writeFile;

namespace {

QByteArray allDebugText(const QString& folder) {
  QByteArray all;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) all += readFile(it.next());
  return all;
}

class WinInetDownload : public testing::Test {
 protected:
  test::ScopedMachineRoot root_;
  QTemporaryDir local_;
};

TEST_F(WinInetDownload, WholeFilesArriveAndFailedReadsLeaveNothing) {
  FtpTestServer server;
  if (!server.start()) GTEST_SKIP() << server.whyNot().toStdString();
  QByteArray data;
  for (int i = 0; i < 50000; ++i) data += char(i % 251);
  writeFile(server.localPath(QStringLiteral("source.bin")), data);
  const QString target = local_.filePath(QStringLiteral("copy.bin"));
  for (bool doEvents : {false, true}) {
    cWinINET ftp;
    EXPECT_EQ(ftp.DownloadFile(QStringLiteral("ftp://%1:%2@127.0.0.1:%3/source.bin")
                                   .arg(server.user(), server.password())
                                   .arg(server.port()),
                               target, 0, {}, {}, nullptr, nullptr, doEvents),
              0);
    EXPECT_EQ(readFile(target), data);
  }

  // Failed reads: the file there before is kept, and nothing else is left.
  const test::ClosedPort nobody;
  const QString login =
      QStringLiteral("ftp://%1:%2@127.0.0.1:%3/").arg(server.user(), server.password()).arg(server.port());
  struct Case {
    const char* name;
    QString url;
    int result;
  } cases[] = {
      {"not found", login + QStringLiteral("missing.bin"), 4},
      {"no server", QStringLiteral("ftp://127.0.0.1:%1/x").arg(nobody.port()), 4},
      {"wrong password", QStringLiteral("ftp://%1:wrong@127.0.0.1:%2/source.bin").arg(server.user()).arg(server.port()),
       4},
      {"http not offered", QStringLiteral("http://127.0.0.1:%1/x").arg(nobody.port()), 4},
      {"scheme not offered", QStringLiteral("file:///etc/hostname"), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(target, "previous");
    cWinINET ftp;
    EXPECT_EQ(ftp.DownloadFile(c.url, target), c.result);
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_EQ(QDir(local_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.bin")});
  }
  cWinINET ftp;
  EXPECT_EQ(ftp.DownloadFile(login + QStringLiteral("source.bin"), local_.filePath(QStringLiteral("no/such/folder/f"))),
            3);
}

TEST_F(WinInetDownload, ADownloadCutShortKeepsThePreviousFile) {
  // The server announces the file's size, sends part of it and closes the data connection.
  const QString target = local_.filePath(QStringLiteral("copy.bin"));
  for (const char* mode : {"cut-426", "cut-hangup", "cut-226"}) {
    SCOPED_TRACE(mode);
    test::RawFtpServer server{QString::fromLatin1(mode)};
    ASSERT_TRUE(server.ok());
    for (bool doEvents : {false, true}) {
      SCOPED_TRACE(doEvents);
      writeFile(target, "previous");
      cWinINET ftp;
      EXPECT_EQ(ftp.DownloadFile(QStringLiteral("ftp://u:p@127.0.0.1:%1/source.bin").arg(server.port()), target, 0, {},
                                 {}, nullptr, nullptr, doEvents),
                4);
      EXPECT_EQ(readFile(target), "previous");
      EXPECT_EQ(QDir(local_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.bin")});
    }
    EXPECT_TRUE(server.log().contains(QStringLiteral("CMD RETR source.bin"))) << server.log().join('\n').toStdString();
  }
}

TEST_F(WinInetDownload, UploadThroughANamedProxy) {
  FtpTestServer server;
  if (!server.start()) GTEST_SKIP() << server.whyNot().toStdString();
  test::TunnelProxy proxy;
  ASSERT_TRUE(proxy.ok());
  const std::optional<SessionSettings> session = SessionSettings::throughProxy(QStringLiteral("test"), proxy.address());
  ASSERT_TRUE(session);
  const auto connection =
      FtpConnection::open(*session, server.host(), server.port(), server.user(), server.password(), true);
  ASSERT_TRUE(connection) << wininet::detail::lastError();
  const QString source = local_.filePath(QStringLiteral("p.txt"));
  writeFile(source, "through the proxy");
  cWinINET ftp;
  EXPECT_EQ(ftp.UploadFile(source, QStringLiteral("p.txt"), {}, {}, &*session, connection, false, true), 0);
  EXPECT_EQ(readFile(server.localPath(QStringLiteral("p.txt"))), "through the proxy");
  EXPECT_GE(proxy.tunnels(), 2);  // the control connection and the data connection

  // Proxy settings that name no proxy give no session.
  for (const char* bad : {"", "no-port", "host:0", "http://:80"})
    EXPECT_FALSE(SessionSettings::throughProxy(QStringLiteral("test"), QString::fromLatin1(bad))) << bad;
}

TEST_F(WinInetDownload, PasswordsStayOutOfTheDebugLogAndTheShownReply) {
  const QString debugFolder = root_.path() + QStringLiteral("/debug/");
  setDebugPath(debugFolder);
  setDebugMode(-1);  // every line, the protocol trace too
  FtpTestServer server;
  if (!server.start()) GTEST_SKIP() << server.whyNot().toStdString();
  EchoingFtpServer echo;
  const QString source = local_.filePath(QStringLiteral("s.txt"));
  writeFile(source, "x");
  const QString secret = QStringLiteral("Tr0ub4dor&3");
  {
    cWinINET ftp;
    EXPECT_EQ(ftp.UploadFile(source, QStringLiteral("127.0.0.1:%1/s.txt").arg(echo.port()), QStringLiteral("u"), secret,
                             nullptr, nullptr, false, true),
              2);
    EXPECT_TRUE(ftp.GetLastInternetResponse().startsWith(QLatin1String("530 Login incorrect")))
        << ftp.GetLastInternetResponse().toStdString();
    EXPECT_FALSE(ftp.GetLastInternetResponse().contains(secret));
    EXPECT_EQ(ftp.UploadFile(source, QStringLiteral("127.0.0.1:%1/s.txt").arg(server.port()), server.user(),
                             server.password(), nullptr, nullptr, true, true),
              0);
  }
  setDebugMode(0);
  const QByteArray log = allDebugText(debugFolder);
  EXPECT_TRUE(log.contains("FTP > PASS"));  // the log-ons were traced
  EXPECT_TRUE(log.contains("FTP > RNTO"));
  EXPECT_FALSE(log.contains(secret.toUtf8()));
  EXPECT_FALSE(log.contains(server.password().toUtf8()));
}

}  // namespace
