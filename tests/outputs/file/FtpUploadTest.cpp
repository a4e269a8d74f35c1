// cWinINET.UploadFile against real FTP servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include "outputs/file/FtpSession.h"
#include "outputs/file/WinInet.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::wininet;
using kestrune::test::FtpServerOptions;
using kestrune::test::FtpTestServer;
using kestrune::test::readFile;
using kestrune::test::sha1Hex;
using kestrune::test::writeFile;

namespace {

// Mixes CRLF, bare LF and a final lone CR with the byte 0xE9, which is not valid UTF-8 on its own
// here, so any line-ending conversion or re-encoding along the way shows up as a difference. The
// space after \xE9 also ends the hex escape.
QByteArray textContent() {
  QByteArray t;
  for (int i = 0; i < 300; ++i) t += "Line " + QByteArray::number(i) + " caf\xE9 \"quoted\"\r\n";
  t += "last line without break\n\n\r";
  return t;
}

// Size must be at least 3, because the first three bytes are overwritten without a check.
QByteArray binaryContent(int size) {
  QByteArray b(size, '\0');
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  QRandomGenerator gen(42);
  for (int i = 0; i < size; ++i) b[i] = char(gen.bounded(256));
  // Bytes that a text-mode transfer would change.
  b[0] = '\r';
  b[1] = '\n';
  b[2] = '\0';
  return b;
}

// With passive set, the client opens the data connection; otherwise the server connects back to
// the client.
struct Mode {
  FtpTestServer::Kind kind;
  bool passive;
};

// Test names must be unique and free of punctuation: {Vsftpd, false} becomes "VsftpdActive".
std::string modeName(const testing::TestParamInfo<Mode>& info) {
  return std::string(info.param.kind == FtpTestServer::Kind::Vsftpd ? "Vsftpd" : "PyFtpdLib") +
         (info.param.passive ? "Passive" : "Active");
}

class FtpUploadModes : public testing::TestWithParam<Mode> {
 protected:
  // A skip raised here also keeps the test body from running, so the body can rely on a started
  // server.
  void SetUp() override {
    server_ = std::make_unique<FtpTestServer>(GetParam().kind);
    if (!server_->start()) GTEST_SKIP() << server_->whyNot().toStdString();
  }
  // Adds no separator between folder and name, so folder() has to bring its own trailing slash.
  QString destination(const QString& name) const {
    return server_->host() + QLatin1Char(':') + QString::number(server_->port()) + QLatin1Char('/') +
           server_->folder() + name;
  }
  test::ScopedMachineRoot root_;
  QTemporaryDir local_;
  std::unique_ptr<FtpTestServer> server_;
};

// Text and binary files arrive byte for byte, over a connection the call opens itself and over
// a connection the caller keeps (and can go on using afterwards).
TEST_P(FtpUploadModes, FilesArriveByteIdentical) {
  const bool passive = GetParam().passive;
  struct Case {
    const char* name;
    QByteArray content;
  } cases[] = {{"page.html", textContent()}, {"picture.bin", binaryContent(150000)}, {"tiny.txt", "x"}};
  for (const Case& c : cases) {
    const QString local = local_.filePath(QString::fromLatin1(c.name));
    writeFile(local, c.content);
    cWinINET ftp;
    EXPECT_EQ(ftp.UploadFile(local, destination(QString::fromLatin1(c.name)), server_->user(), server_->password(),
                             nullptr, nullptr, false, passive),
              0)
        << c.name << " " << ftp.GetLastInternetResponse().toStdString();
    // Reads the stored file from the server's disk, so a fault in an FTP download could not hide
    // one in the upload.
    EXPECT_EQ(readFile(server_->localPath(server_->folder() + QString::fromLatin1(c.name))), c.content) << c.name;
  }

  const SessionSettings session = SessionSettings::direct(QStringLiteral("test"));
  const auto connection =
      FtpConnection::open(session, server_->host(), server_->port(), server_->user(), server_->password(), passive);
  ASSERT_TRUE(connection) << wininet::detail::lastError();
  // Sends the source files the first loop left in local_, so it has to run after it.
  for (const Case& c : cases) {
    // The prefix keeps a file stored by the first loop from passing for this upload.
    const QString remote = server_->folder() + QStringLiteral("kept-") + QString::fromLatin1(c.name);
    cWinINET ftp;
    // The connection is already logged on, so the credentials stay empty and the destination is a
    // bare path without host and port.
    EXPECT_EQ(ftp.UploadFile(local_.filePath(QString::fromLatin1(c.name)), remote, {}, {}, &session, connection, false,
                             passive),
              0);
    EXPECT_EQ(readFile(server_->localPath(remote)), c.content);
  }
  // The connection is still open and usable.
  EXPECT_FALSE(connection->busy());
  // Needs the "tiny.txt" case above, which stored kept-tiny.txt.
  EXPECT_TRUE(connection->rename(server_->folder() + QStringLiteral("kept-tiny.txt"),
                                 server_->folder() + QStringLiteral("renamed.txt")));
  EXPECT_TRUE(QFile::exists(server_->localPath(server_->folder() + QStringLiteral("renamed.txt"))));

  // The mode asked for is the one the server saw: PORT or EPRT when active, PASV or EPSV when
  // passive, and never the other.
  int activeCommands = 0, passiveCommands = 0;
  for (const QString& line : server_->log()) {
    // Takes the second space-separated field: "CMD PASV" gives "PASV".
    const QString command = line.section(QLatin1Char(' '), 1, 1).toUpper();
    if (command == QLatin1String("PORT") || command == QLatin1String("EPRT")) ++activeCommands;
    if (command == QLatin1String("PASV") || command == QLatin1String("EPSV")) ++passiveCommands;
  }
  // The log covers both loops, so one wrong-mode command from either kind of connection fails the
  // next check. The wanted mode is only tested for more than zero, as the number of commands may
  // vary with each transfer.
  EXPECT_GT(passive ? passiveCommands : activeCommands, 0) << server_->log().join('\n').toStdString();
  EXPECT_EQ(passive ? activeCommands : passiveCommands, 0) << server_->log().join('\n').toStdString();
}

// Each pair runs as its own test, such as
// Servers/FtpUploadModes.FilesArriveByteIdentical/PyFtpdLibPassive, so a server that cannot start
// skips only its own modes.
INSTANTIATE_TEST_SUITE_P(Servers, FtpUploadModes,
                         testing::Values(Mode{FtpTestServer::Kind::PyFtpdLib, true},
                                         Mode{FtpTestServer::Kind::PyFtpdLib, false},
                                         Mode{FtpTestServer::Kind::Vsftpd, true},
                                         Mode{FtpTestServer::Kind::Vsftpd, false}),
                         modeName);

}  // namespace
