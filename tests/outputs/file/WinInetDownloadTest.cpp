// DownloadFile, the proxy setting and the handling of passwords, with peers on 127.0.0.1: the
// pyftpdlib server, and small servers of the test's own (answered while the transfer keeps the
// message loop running).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/DebugLog.h"
#include "outputs/file/WinInet.h"
#include "outputs/file/WinInetApi.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::wininet;
using kestrune::test::FtpTestServer;
using kestrune::test::readFile;
using kestrune::test::writeFile;

namespace {

// Answers every request with the given bytes and closes the connection.
class CannedHttpServer {
 public:
  explicit CannedHttpServer(QByteArray response) : response_(std::move(response)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          request_ += s->readAll();
          if (!request_.contains("\r\n\r\n")) return;
          s->write(response_);
          s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }

 private:
  QTcpServer server_;
  QByteArray response_;
  QByteArray request_;
};

// Answers with a promise of 200000 bytes, sends the first 20000 at once and ends the connection
// only once `cut()` holds (checked every 20 ms; at the latest after 5 s): a download that the
// server cuts short in the middle, after the client has begun writing.
class CutShortHttpServer {
 public:
  explicit CutShortHttpServer(std::function<bool()> cut) : cut_(std::move(cut)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
          if (request->contains("\r\n\r\n")) return;  // answered already
          *request += s->readAll();
          if (!request->contains("\r\n\r\n")) return;
          s->write("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + QByteArray(20000, 'n'));
          auto* timer = new QTimer(s);
          auto ticks = std::make_shared<int>(0);
          QObject::connect(timer, &QTimer::timeout, s, [this, s, timer, ticks] {
            if (!cut_() && ++*ticks < 250) return;
            timer->stop();
            s->disconnectFromHost();
          });
          timer->start(20);
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }

 private:
  std::function<bool()> cut_;
  QTcpServer server_;
};

// An FTP server that repeats the password it was sent in its refusal.
class EchoingFtpServer {
 public:
  EchoingFtpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->write("220 echo server\r\n");
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
          while (s->canReadLine()) {
            const QByteArray line = s->readLine().trimmed();
            if (line.startsWith("USER"))
              s->write("331 Password required\r\n");
            else if (line.startsWith("PASS"))
              s->write("530 Login incorrect, password was " + line.mid(5) + "\r\n");
            else
              s->write("500 What?\r\n");
          }
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  int port() const { return server_.serverPort(); }

 private:
  QTcpServer server_;
};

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
                               target, 0, {}, {}, 0, 0, doEvents),
              0);
    EXPECT_EQ(readFile(target), data);
  }

  // The server promises more than it sends: a failure, and the file there before is kept.
  QByteArray body(5000, 'x');
  CannedHttpServer partial("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body);
  CannedHttpServer missing("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
  CannedHttpServer fine("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body);
  const test::ClosedPort nobody;
  struct Case {
    const char* name;
    QString url;
    int result;
  } cases[] = {
      {"cut short", partial.url(QStringLiteral("/now.txt")), 4},
      {"not found", missing.url(QStringLiteral("/now.txt")), 4},
      {"no server", QStringLiteral("http://127.0.0.1:%1/x").arg(nobody.port()), 4},
      {"scheme not offered", QStringLiteral("file:///etc/hostname"), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(target, "previous");
    cWinINET ftp;
    EXPECT_EQ(ftp.DownloadFile(c.url, target), c.result);
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_EQ(QDir(local_.path()).entryList(QDir::Files), QStringList{QStringLiteral("copy.bin")});
  }
  cWinINET ftp;
  EXPECT_EQ(ftp.DownloadFile(fine.url(QStringLiteral("/now.txt")), target), 0);
  EXPECT_EQ(readFile(target), body);
  EXPECT_EQ(ftp.DownloadFile(fine.url(QStringLiteral("/now.txt")), local_.filePath(QStringLiteral("no/such/folder/f"))),
            3);
}

TEST_F(WinInetDownload, ADownloadCutShortInTheMiddleGivesFourAndKeepsThePreviousFile) {
  const QString target = local_.filePath(QStringLiteral("now.txt"));
  writeFile(target, "previous");
  // The cut comes once the download is being written: this process holds a file open in the
  // folder (a temporary one may have no name there), or the target itself changed.
  CutShortHttpServer server([&] {
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System))
      if (fd.symLinkTarget().startsWith(local_.path() + QLatin1Char('/'))) return true;
    return readFile(target) != "previous";
  });
  for (bool doEvents : {false, true}) {
    cWinINET ftp;
    EXPECT_EQ(ftp.DownloadFile(server.url(QStringLiteral("/now.txt")), target, 0, {}, {}, 0, 0, doEvents), 4);
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_EQ(QDir(local_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("now.txt")});
  }
}

TEST_F(WinInetDownload, UploadThroughANamedProxy) {
  FtpTestServer server;
  if (!server.start()) GTEST_SKIP() << server.whyNot().toStdString();
  test::TunnelProxy proxy;
  ASSERT_TRUE(proxy.ok());
  const Handle session = InternetOpen(QStringLiteral("test"), INTERNET_OPEN_TYPE_PROXY, proxy.address());
  ASSERT_NE(session, 0u);
  const Handle connection = InternetConnect(session, server.host(), server.port(), server.user(), server.password(),
                                            INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE);
  ASSERT_NE(connection, 0u) << LastInternetError();
  const QString source = local_.filePath(QStringLiteral("p.txt"));
  writeFile(source, "through the proxy");
  cWinINET ftp;
  EXPECT_EQ(ftp.UploadFile(source, QStringLiteral("p.txt"), {}, {}, session, connection, false, true), 0);
  EXPECT_EQ(readFile(server.localPath(QStringLiteral("p.txt"))), "through the proxy");
  EXPECT_GE(proxy.tunnels(), 2);  // the control connection and the data connection
  InternetCloseHandle(connection);
  InternetCloseHandle(session);

  // Proxy settings that name no proxy give no session.
  for (const char* bad : {"", "no-port", "host:0", "http://:80"})
    EXPECT_EQ(InternetOpen(QStringLiteral("test"), INTERNET_OPEN_TYPE_PROXY, QString::fromLatin1(bad)), 0u) << bad;
  EXPECT_EQ(InternetOpen(QStringLiteral("test"), 2), 0u);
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
                             0, 0, false, true),
              2);
    EXPECT_TRUE(ftp.GetLastInternetResponse().startsWith(QLatin1String("530 Login incorrect")))
        << ftp.GetLastInternetResponse().toStdString();
    EXPECT_FALSE(ftp.GetLastInternetResponse().contains(secret));
    EXPECT_EQ(ftp.UploadFile(source, QStringLiteral("127.0.0.1:%1/s.txt").arg(server.port()), server.user(),
                             server.password(), 0, 0, true, true),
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
