// cWinINET and the FTP connection against real FTP servers on 127.0.0.1: the
// temporary-name replacement, cancel, the result codes from real causes, the kept connection.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include "common/DebugLog.h"
#include "outputs/file/FtpSession.h"
#include "outputs/file/WinInet.h"
#include "outputs/shared/WebTestPeers.h"
#include "platform/EventWait.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::wininet::detail;
using kestrune::test::FtpServerOptions;
using kestrune::test::FtpTestServer;
using kestrune::test::readFile;
using kestrune::test::sha1Hex;
using kestrune::test::writeFile;

namespace {

QByteArray content(int size, char seed) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = char((i * 7 + seed) & 0xFF);
  return b;
}

QString serverSpec(const FtpTestServer& s) { return s.host() + QLatin1Char(':') + QString::number(s.port()); }

bool ftpResponseStartsWith(const QString& code) { return lastResponse().startsWith(code); }

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

const SessionSettings* direct() {
  static const SessionSettings settings = SessionSettings::direct(QStringLiteral("test"));
  return &settings;
}

std::shared_ptr<FtpConnection> connect(const FtpTestServer& s, bool passive = true) {
  return FtpConnection::open(*direct(), s.host(), s.port(), s.user(), s.password(), passive);
}

class FtpTransfer : public testing::Test {
 protected:
  bool startServer(const FtpServerOptions& options = {}, FtpTestServer::Kind kind = FtpTestServer::Kind::PyFtpdLib) {
    server_ = std::make_unique<FtpTestServer>(kind);
    if (server_->start(options)) return true;
    why_ = server_->whyNot().toStdString();
    return false;
  }
  QString local(const QString& name, const QByteArray& data) {
    const QString path = local_.filePath(name);
    writeFile(path, data);
    return path;
  }
  QStringList commands() const {
    QStringList out;
    for (const QString& l : server_->log())
      if (l.startsWith(QLatin1String("CMD "))) out << l.mid(4).trimmed();
    return out;
  }
  test::ScopedMachineRoot root_;
  QTemporaryDir local_;
  std::unique_ptr<FtpTestServer> server_;
  std::string why_;
};

// ---------------------------------------------------------------------------------------------
// Temporary-name mode: readers of the destination see the old file or the new one, never a
// missing or a partial one.

class FtpTemporaryName : public FtpTransfer, public testing::WithParamInterface<FtpTestServer::Kind> {};

TEST_P(FtpTemporaryName, DestinationIsAlwaysTheOldOrTheNewFile) {
  const QString dir = GetParam() == FtpTestServer::Kind::Vsftpd ? QStringLiteral("pub/") : QStringLiteral("site/");
  const QString dest = dir + QStringLiteral("now.html");
  FtpServerOptions options;
  options.watch = dest;
  options.poll = true;
  if (!startServer(options, GetParam())) GTEST_SKIP() << why_;
  const QByteArray oldData = content(3000, 1), newData = content(400000, 2);
  // The old file appears at once and whole: the checks below start from its first sighting.
  writeFile(server_->localPath(dest) + QStringLiteral(".seed"), oldData);
  QFile::rename(server_->localPath(dest) + QStringLiteral(".seed"), server_->localPath(dest));
  const QByteArray oldHash = sha1Hex(oldData), newHash = sha1Hex(newData);
  // Let the second client see the old file before the upload starts.
  ASSERT_TRUE(test::eventually("the polling client to see the old file",
                               [&] { return server_->pollLog().contains(QStringLiteral("POLL ") + oldHash); }));

  cWinINET ftp;
  int events = 0;
  QObject::connect(&ftp, &cWinINET::UploadProgress, [&](int, bool&) {
    // The polling client looks again, now and then, while the upload runs.
    if (++events % 25 != 0) return;
    const qsizetype seen = server_->pollLog().size();
    EXPECT_TRUE(test::eventually("the polling client to look during the upload",
                                 [&] { return server_->pollLog().size() > seen; }));
  });
  EXPECT_EQ(ftp.UploadFile(local(QStringLiteral("new.html"), newData), serverSpec(*server_) + QLatin1Char('/') + dest,
                           server_->user(), server_->password(), nullptr, nullptr, true, true),
            0)
      << ftp.GetLastInternetResponse().toStdString();
  EXPECT_EQ(readFile(server_->localPath(dest)), newData);
  EXPECT_EQ(filesIn(server_->localPath(dir)), QStringList{QStringLiteral("now.html")});  // no upload or .old left

  ASSERT_TRUE(test::eventually("the polling client to see the new file",
                               [&] { return server_->pollLog().contains(QStringLiteral("POLL ") + newHash); }));
  const QStringList polls = server_->pollLog();
  EXPECT_GT(polls.size(), 5);
  bool seenOld = false, seenNew = false;
  for (const QString& p : polls) {
    const QString h = p.mid(5);
    if (h == oldHash) seenOld = true;
    if (!seenOld) continue;  // before the test put the old file there
    EXPECT_TRUE(h == oldHash || h == newHash) << p.toStdString();
    if (h == newHash) seenNew = true;
    if (seenNew) {
      EXPECT_NE(h, oldHash) << "the old file came back";
    }
  }
  EXPECT_TRUE(polls.contains(QStringLiteral("POLL ") + oldHash));

  if (GetParam() == FtpTestServer::Kind::PyFtpdLib) {
    // After every single command the server handled, the destination was whole.
    ASSERT_TRUE(server_->waitForLog(QStringLiteral("CMD QUIT")));
    EXPECT_GT(server_->log().filter(QRegularExpression(QStringLiteral("^STATE "))).size(), 5);
    bool stateOld = false;
    for (const QString& line : server_->log()) {
      if (line == QStringLiteral("STATE ") + oldHash) stateOld = true;
      if (stateOld && line.startsWith(QLatin1String("STATE "))) {
        EXPECT_TRUE(line.mid(6) == oldHash || line.mid(6) == newHash) << line.toStdString();
      }
    }
    EXPECT_TRUE(stateOld);
    // The file went up under another name in the same folder, with the same extension.
    const QStringList cmds = commands();
    const qsizetype stor = cmds.indexOf(QRegularExpression(QStringLiteral("^STOR /site/\\w+\\.html$")));
    ASSERT_GE(stor, 0) << cmds.join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(cmds[stor], QStringLiteral("STOR /site/now.html"));
    EXPECT_TRUE(cmds.contains(QStringLiteral("RNFR ") + cmds[stor].mid(5)));
    EXPECT_TRUE(cmds.contains(QStringLiteral("RNTO /site/now.html")));
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpTemporaryName,
                         testing::Values(FtpTestServer::Kind::PyFtpdLib, FtpTestServer::Kind::Vsftpd),
                         [](const auto& info) {
                           return std::string(info.param == FtpTestServer::Kind::Vsftpd ? "Vsftpd" : "PyFtpdLib");
                         });

// A server that will not rename onto an existing file: the destination is moved aside to
// ".old" first (a stale ".old" from an earlier failure is deleted before), and every failure
// leaves the old destination and no upload behind.
TEST_F(FtpTransfer, TemporaryNameOnServersThatRefuseToOverwrite) {
  struct Case {
    const char* name;
    const char* denyRenameTo;
    const char* denyRenameFrom;
    int result;
  } cases[] = {
      {"moves the destination aside", nullptr, nullptr, 0},
      {"cannot move the destination aside", "\\.old$", nullptr, 3},
      {"cannot rename the upload to the destination", nullptr, "^(?!now\\.html).*\\.html$", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpServerOptions options;
    options.watch = QStringLiteral("now.html");
    options.noOverwriteRename = true;
    options.denyRenameTo = QString::fromLatin1(c.denyRenameTo);
    options.denyRenameFrom = QString::fromLatin1(c.denyRenameFrom);
    if (!startServer(options)) GTEST_SKIP() << why_;
    const QByteArray oldData = content(5000, 3), newData = content(9000, 4);
    writeFile(server_->localPath(QStringLiteral("now.html")), oldData);
    writeFile(server_->localPath(QStringLiteral("now.html.old")), "stale");
    cWinINET ftp;
    EXPECT_EQ(
        ftp.UploadFile(local(QStringLiteral("n.html"), newData), serverSpec(*server_) + QStringLiteral("/now.html"),
                       server_->user(), server_->password(), nullptr, nullptr, true, true),
        c.result);
    EXPECT_EQ(readFile(server_->localPath(QStringLiteral("now.html"))), c.result == 0 ? newData : oldData);
    // The stale ".old" is gone in every case, and so is the upload.
    EXPECT_EQ(filesIn(server_->localPath(QString())), QStringList{QStringLiteral("now.html")});
    if (c.result == 0) {
      const QStringList cmds = commands();
      EXPECT_LT(cmds.indexOf(QStringLiteral("DELE /now.html.old")), cmds.indexOf(QStringLiteral("RNTO /now.html.old")));
    } else {
      EXPECT_FALSE(ftp.GetLastInternetResponse().isEmpty());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Progress, cancel and the message loop.

TEST_F(FtpTransfer, ProgressAfterEachBlockAndCancelDeletesTheUpload) {
  if (!startServer()) GTEST_SKIP() << why_;
  const QString source = local(QStringLiteral("p.bin"), content(5000, 5));
  {
    cWinINET ftp;
    QList<int> seen;
    QObject::connect(&ftp, &cWinINET::UploadProgress, [&](int percent, bool&) { seen << percent; });
    EXPECT_EQ(ftp.UploadFile(source, serverSpec(*server_) + QStringLiteral("/p.bin"), server_->user(),
                             server_->password(), nullptr, nullptr, false, true),
              0);
    EXPECT_EQ(seen, (QList<int>{41, 82, 100}));
  }
  writeFile(server_->localPath(QStringLiteral("keep.bin")), "old");
  for (bool temporary : {false, true}) {
    const QString remote = temporary ? QStringLiteral("keep.bin") : QStringLiteral("c.bin");
    cWinINET ftp;
    int events = 0;
    QObject::connect(&ftp, &cWinINET::UploadProgress, [&](int, bool& cancel) {
      ++events;
      cancel = true;
    });
    EXPECT_EQ(ftp.UploadFile(source, serverSpec(*server_) + QLatin1Char('/') + remote, server_->user(),
                             server_->password(), nullptr, nullptr, temporary, true),
              5);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(QFile::exists(server_->localPath(QStringLiteral("c.bin"))));
  }
  EXPECT_EQ(readFile(server_->localPath(QStringLiteral("keep.bin"))), "old");
  EXPECT_EQ(filesIn(server_->localPath(QString())), (QStringList{QStringLiteral("keep.bin"), QStringLiteral("p.bin")}));
}

TEST_F(FtpTransfer, MessageLoopRunsDuringATransferThatCannotBeReentered) {
  if (!startServer()) GTEST_SKIP() << why_;
  const auto c = connect(*server_);
  ASSERT_TRUE(c);
  const QString source = local(QStringLiteral("r.bin"), content(10000, 6));
  bool timerRan = false;
  QTimer::singleShot(0, [&] { timerRan = true; });
  cWinINET ftp;
  int nested = -1;
  bool renameRefused = false;
  quint32 renameError = 0;
  QObject::connect(&ftp, &cWinINET::UploadProgress, [&](int, bool&) {
    if (nested != -1) return;
    nested = ftp.UploadFile(source, QStringLiteral("other.bin"), {}, {}, direct(), c, false, true);
    renameRefused = !c->rename(QStringLiteral("r.bin"), QStringLiteral("x.bin"));
    renameError = lastError();
  });
  EXPECT_EQ(ftp.UploadFile(source, QStringLiteral("r.bin"), {}, {}, direct(), c, false, true), 0);
  EXPECT_TRUE(timerRan);
  EXPECT_EQ(nested, 3);
  EXPECT_TRUE(renameRefused);
  EXPECT_EQ(renameError, error::TransferInProgress);
  EXPECT_EQ(readFile(server_->localPath(QStringLiteral("r.bin"))), content(10000, 6));
  EXPECT_FALSE(QFile::exists(server_->localPath(QStringLiteral("other.bin"))));
}

// A file closed by an event handler while a write waits ends that upload only: the connection
// goes on serving calls.
TEST_F(FtpTransfer, ClosingAFileDuringAWriteLeavesTheConnectionUsable) {
  if (!startServer()) GTEST_SKIP() << why_;
  writeFile(server_->localPath(QStringLiteral("other.txt")), "o");
  const auto c = connect(*server_);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->openUpload(QStringLiteral("big.bin")));
  bool closeEnded = true;
  QTimer::singleShot(0, [&] { closeEnded = c->closeUpload(); });
  const QByteArray big(64 * 1024 * 1024, 'b');
  EXPECT_FALSE(c->write(big.constData(), big.size()));
  EXPECT_FALSE(closeEnded);
  EXPECT_FALSE(c->write("x", 1));  // the file is gone
  EXPECT_EQ(lastError(), error::InvalidHandle);
  EXPECT_TRUE(c->remove(QStringLiteral("other.txt")));
  EXPECT_FALSE(QFile::exists(server_->localPath(QStringLiteral("other.txt"))));
}

// Its owner closes the connection from an event handler while an upload runs on it (an output
// stopped meanwhile): the upload fails there, and so does every later call, while the caller
// still holds the connection.
TEST_F(FtpTransfer, ClosingAConnectionDuringAnUploadEndsItAndRefusesLaterCalls) {
  if (!startServer()) GTEST_SKIP() << why_;
  writeFile(server_->localPath(QStringLiteral("other.txt")), "o");
  const auto c = connect(*server_);
  ASSERT_TRUE(c);
  const QString source = local(QStringLiteral("c.bin"), content(20000, 3));
  cWinINET ftp;
  int events = 0;
  QObject::connect(&ftp, &cWinINET::UploadProgress, [&](int, bool&) {
    if (++events == 1) c->close();
  });
  EXPECT_EQ(ftp.UploadFile(source, QStringLiteral("c.bin"), {}, {}, direct(), c, false, true), 3);
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(c->closed());
  EXPECT_FALSE(c->exists(QStringLiteral("other.txt")));
  EXPECT_EQ(lastError(), error::InvalidHandle);
  EXPECT_FALSE(c->remove(QStringLiteral("other.txt")));
  EXPECT_TRUE(QFile::exists(server_->localPath(QStringLiteral("other.txt"))));
}

// ---------------------------------------------------------------------------------------------
// A slow server never holds the message loop: libcurl reads the reply that ends a data transfer,
// and the answer to QUIT, in blocking waits of its own, which the connection must never let it enter.

// The end of an upload to a throttled server: the server holds its confirmation until the
// test, which looks every 10 ms, lets it go.
TEST_F(FtpTransfer, MessageLoopIsServedWhileTheServerConfirmsAnUpload) {
  QTemporaryDir gateDir;
  const QString gate = gateDir.filePath(QStringLiteral("go"));
  FtpServerOptions options;
  options.holdRepliesUntil = gate;
  options.readLimit = 128 * 1024;
  if (!startServer(options)) GTEST_SKIP() << why_;
  const auto conn = connect(*server_);
  ASSERT_TRUE(conn);
  bool servedWhileHeld = false;
  QTimer look;
  look.setInterval(10);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (servedWhileHeld || server_->log().filter(QRegularExpression(QStringLiteral("^HOLD 226"))).isEmpty()) return;
    servedWhileHeld = true;
    writeFile(gate, "go");
  });
  look.start();
  const QByteArray data = content(512 * 1024, 9);
  cWinINET ftp;
  EXPECT_EQ(ftp.UploadFile(local(QStringLiteral("slow.bin"), data), QStringLiteral("slow.bin"), {}, {}, direct(), conn,
                           false, true),
            0)
      << ftp.GetLastInternetResponse().toStdString();
  look.stop();
  EXPECT_TRUE(servedWhileHeld) << "the message loop stood still while the server held its confirmation";
  EXPECT_EQ(readFile(server_->localPath(QStringLiteral("slow.bin"))), data);
}

// Closing a connection says goodbye to the server without waiting for its answer.
TEST_F(FtpTransfer, ClosingAConnectionDoesNotWaitForTheServersGoodbye) {
  QTemporaryDir gateDir;
  FtpServerOptions options;
  options.holdRepliesUntil = gateDir.filePath(QStringLiteral("never"));
  if (!startServer(options)) GTEST_SKIP() << why_;
  {
    const auto conn = connect(*server_);
    ASSERT_TRUE(conn);
  }
  ASSERT_TRUE(server_->waitForLog(QStringLiteral("HOLD 221"))) << "the server never got a QUIT";
  EXPECT_FALSE(server_->log().contains(QStringLiteral("SENT 221 QUIT"))) << "the close waited for the answer";
}

// ---------------------------------------------------------------------------------------------
// Result codes from real causes.

TEST_F(FtpTransfer, ResultCodesFromRealCauses) {
  if (!startServer()) GTEST_SKIP() << why_;
  const QString good = local(QStringLiteral("g.txt"), "hello");
  const QString empty = local(QStringLiteral("e.txt"), QByteArray());
  const QString dest = serverSpec(*server_) + QStringLiteral("/up.txt");
  const test::ClosedPort nobody;
  const QString down = QStringLiteral("127.0.0.1:") + QString::number(nobody.port()) + QStringLiteral("/up.txt");
  struct Case {
    const char* cause;
    QString source, destination, password;
    int result;
    const char* reply;  // what the server's last reply says
  } cases[] = {
      {"server down", good, down, server_->password(), 2, ""},
      {"wrong password", good, dest, QStringLiteral("not-the-password"), 2, "530"},
      {"unwritable folder", good,
       serverSpec(*server_) + QLatin1Char('/') + server_->readOnlyFolder() + QStringLiteral("x.txt"),
       server_->password(), 3, "550"},
      {"missing source", local_.filePath(QStringLiteral("none.txt")), dest, server_->password(), 4, ""},
      {"empty source", empty, dest, server_->password(), 4, ""},
      {"source is a folder", local_.path(), dest, server_->password(), 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    cWinINET ftp;
    EXPECT_EQ(ftp.UploadFile(c.source, c.destination, server_->user(), c.password, nullptr, nullptr, false, true),
              c.result);
    EXPECT_TRUE(ftp.GetLastInternetResponse().contains(QLatin1String(c.reply)))
        << ftp.GetLastInternetResponse().toStdString();
    EXPECT_FALSE(ftp.GetLastInternetResponse().contains(c.password));
  }
  // Nothing was stored on the server by any of them.
  EXPECT_TRUE(server_->waitForLog(QStringLiteral("CMD QUIT")));
  for (const QString& cmd : commands())
    EXPECT_FALSE(cmd.startsWith(QLatin1String("STOR /up.txt"))) << cmd.toStdString();

  // No session: the system's proxy setting names nothing that can be used.
  qputenv("all_proxy", "http://:no-port");
  {
    cWinINET ftp;
    EXPECT_EQ(ftp.UploadFile(good, dest, server_->user(), server_->password(), nullptr, nullptr, false, true), 1);
  }
  qunsetenv("all_proxy");

  // Cancel (5) has its own test above. The texts of the codes:
  const char* texts[] = {"Upload Successful",           "No Internet Connection",
                         "Unable to connect to server", "Unable to write destination file",
                         "Unable to read source file",  "The user cancelled the operation"};
  for (int code = 0; code <= 5; ++code)
    EXPECT_EQ(cWinINET::GetUploadResultDescription(code), QString::fromLatin1(texts[code]));
  EXPECT_EQ(cWinINET::GetUploadResultDescription(6), QString());
  EXPECT_EQ(cWinINET::GetUploadResultDescription(-1), QString());
}

// A source that shrinks while it is sent is a read failure; the destination stays as it was.
// The system's proxy setting keeps its bypass list: a host that no_proxy names is reached
// directly, and a failure there is the server's, never the proxy's; any other host goes through
// the proxy.
TEST_F(FtpTransfer, TheSystemsProxySettingKeepsItsBypassList) {
  if (!startServer()) GTEST_SKIP() << why_;
  test::SquidProxy squid;
  ASSERT_TRUE(squid.start({.tunnelAnyPort = true})) << squid.whyNot().toStdString();
  const QString good = local(QStringLiteral("g.txt"), "hello");
  const test::ClosedPort nobody;
  {
    const test::ProxyVariables variables({{"ftp_proxy", squid.url()}, {"no_proxy", QStringLiteral("127.0.0.1")}});
    cWinINET ftp;
    EXPECT_EQ(ftp.UploadFile(good, serverSpec(*server_) + QStringLiteral("/direct.txt"), server_->user(),
                             server_->password(), nullptr, nullptr, false, true),
              0)
        << ftp.GetLastInternetResponse().toStdString();
    EXPECT_EQ(ftp.UploadFile(good, QStringLiteral("127.0.0.1:%1/up.txt").arg(nobody.port()), server_->user(),
                             server_->password(), nullptr, nullptr, false, true),
              2);
    EXPECT_FALSE(lastFailureAtProxy()) << ftp.GetLastInternetResponse().toStdString();
    EXPECT_FALSE(ftp.GetLastInternetResponse().contains(QStringLiteral("proxy")))
        << ftp.GetLastInternetResponse().toStdString();
  }
  EXPECT_EQ(readFile(server_->localPath(QStringLiteral("direct.txt"))), "hello");
  EXPECT_TRUE(squid.accessLog().isEmpty()) << squid.accessLog().join('\n').toStdString();
  {
    const test::ProxyVariables variables({{"ftp_proxy", squid.url()}});
    cWinINET ftp;
    EXPECT_EQ(ftp.UploadFile(good, serverSpec(*server_) + QStringLiteral("/proxied.txt"), server_->user(),
                             server_->password(), nullptr, nullptr, false, true),
              0)
        << ftp.GetLastInternetResponse().toStdString();
  }
  EXPECT_TRUE(squid.waitForLog(QStringLiteral("CONNECT ") + serverSpec(*server_)));
}

TEST_F(FtpTransfer, ShrinkingSourceGivesFourAndLeavesTheDestination) {
  if (!startServer()) GTEST_SKIP() << why_;
  writeFile(server_->localPath(QStringLiteral("page.html")), "old page");
  const QString source = local(QStringLiteral("s.html"), content(20000, 7));
  cWinINET ftp;
  QObject::connect(&ftp, &cWinINET::UploadProgress, [&](int, bool&) { QFile::resize(source, 3000); });
  EXPECT_EQ(ftp.UploadFile(source, serverSpec(*server_) + QStringLiteral("/page.html"), server_->user(),
                           server_->password(), nullptr, nullptr, true, true),
            4);
  EXPECT_EQ(readFile(server_->localPath(QStringLiteral("page.html"))), "old page");
  EXPECT_EQ(filesIn(server_->localPath(QString())), QStringList{QStringLiteral("page.html")});
}

// The server runs out of space during the upload: the failure is reported, not a success, and
// in temporary-name mode the destination keeps its old content.
TEST_F(FtpTransfer, UploadTheServerCannotStoreGivesThree) {
  FtpServerOptions options;
  options.failWritesAfter = 10000;
  if (!startServer(options)) GTEST_SKIP() << why_;
  writeFile(server_->localPath(QStringLiteral("page.html")), "old page");
  const QString source = local(QStringLiteral("big.html"), content(200000, 8));
  for (bool temporary : {false, true}) {
    SCOPED_TRACE(temporary ? "temporary name" : "direct");
    cWinINET ftp;
    EXPECT_EQ(ftp.UploadFile(
                  source, serverSpec(*server_) + (temporary ? QStringLiteral("/page.html") : QStringLiteral("/d.html")),
                  server_->user(), server_->password(), nullptr, nullptr, temporary, true),
              3);
    // The server's "426" reply, or, when it closed the data connection first, why the send failed.
    EXPECT_FALSE(ftp.GetLastInternetResponse().isEmpty());
  }
  EXPECT_EQ(readFile(server_->localPath(QStringLiteral("page.html"))), "old page");
  QStringList left = filesIn(server_->localPath(QString()));
  left.removeAll(QStringLiteral("d.html"));  // the partial direct upload may stay, as on any server
  EXPECT_EQ(left, QStringList{QStringLiteral("page.html")});
}

// ---------------------------------------------------------------------------------------------
// The kept connection.

TEST_F(FtpTransfer, OneLoggedOnConnectionServesChecksRenamesAndDeletes) {
  for (bool noMdtm : {false, true}) {
    SCOPED_TRACE(noMdtm ? "server without MDTM" : "server with MDTM");
    FtpServerOptions options;
    options.noMdtm = noMdtm;
    if (!startServer(options)) GTEST_SKIP() << why_;
    writeFile(server_->localPath(QStringLiteral("a.txt")), "A");
    writeFile(server_->localPath(QStringLiteral("victim.txt")), "V");
    const auto c = connect(*server_, false);
    ASSERT_TRUE(c);
    auto exists = [&](const QString& name) { return c->exists(name); };
    EXPECT_TRUE(exists(QStringLiteral("a.txt")));
    EXPECT_FALSE(exists(QStringLiteral("b.txt")));
    EXPECT_TRUE(c->rename(QStringLiteral("a.txt"), QStringLiteral("b.txt")));
    EXPECT_FALSE(c->rename(QStringLiteral("a.txt"), QStringLiteral("c.txt")));
    EXPECT_TRUE(exists(QStringLiteral("b.txt")));
    EXPECT_TRUE(c->remove(QStringLiteral("b.txt")));
    EXPECT_FALSE(c->remove(QStringLiteral("b.txt")));
    EXPECT_TRUE(ftpResponseStartsWith(QStringLiteral("550")));
    EXPECT_FALSE(exists(QStringLiteral("b.txt")));
    // A line break in a name cannot smuggle a command onto the connection.
    EXPECT_FALSE(c->remove(QStringLiteral("x\r\nDELE victim.txt")));
    EXPECT_EQ(lastError(), error::InvalidParameter);
    EXPECT_FALSE(c->rename(QStringLiteral("victim.txt"), QStringLiteral("y\nDELE victim.txt")));
    EXPECT_TRUE(QFile::exists(server_->localPath(QStringLiteral("victim.txt"))));
    // All of it on one log-on.
    EXPECT_EQ(commands().filter(QRegularExpression(QStringLiteral("^USER "))).size(), 1);
  }
}

// The server goes away and comes back: the kept connection logs on again by itself.
TEST_F(FtpTransfer, KeptConnectionSurvivesTheServerDroppingIt) {
  if (!startServer()) GTEST_SKIP() << why_;
  writeFile(server_->localPath(QStringLiteral("a.txt")), "A");
  const auto c = connect(*server_);
  ASSERT_TRUE(c);
  ASSERT_TRUE(server_->restart());
  EXPECT_TRUE(c->exists(QStringLiteral("a.txt")));
  cWinINET ftp;
  EXPECT_EQ(
      ftp.UploadFile(local(QStringLiteral("b.txt"), "B"), QStringLiteral("b.txt"), {}, {}, direct(), c, false, true),
      0);
  EXPECT_EQ(readFile(server_->localPath(QStringLiteral("b.txt"))), "B");
  EXPECT_EQ(commands().filter(QRegularExpression(QStringLiteral("^USER "))).size(), 2);  // one log-on each
}

TEST_F(FtpTransfer, ChecksRenamesAndDeletesOnVsftpd) {
  if (!startServer({}, FtpTestServer::Kind::Vsftpd)) GTEST_SKIP() << why_;
  writeFile(server_->localPath(QStringLiteral("pub/a.txt")), "A");
  for (bool passive : {true, false}) {
    const auto c = connect(*server_, passive);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->exists(QStringLiteral("pub/a.txt")));
    EXPECT_FALSE(c->exists(QStringLiteral("pub/b.txt")));
    EXPECT_FALSE(c->exists(QStringLiteral("pub")));  // a folder is no file
    EXPECT_TRUE(c->rename(QStringLiteral("pub/a.txt"), QStringLiteral("pub/b.txt")));
    EXPECT_FALSE(c->rename(QStringLiteral("pub/a.txt"), QStringLiteral("pub/c.txt")));
    EXPECT_TRUE(c->exists(QStringLiteral("pub/b.txt")));
    EXPECT_FALSE(c->exists(QStringLiteral("pub/a.txt")));
    EXPECT_TRUE(c->rename(QStringLiteral("pub/b.txt"), QStringLiteral("pub/a.txt")));
  }
  const auto c = connect(*server_);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->remove(QStringLiteral("pub/a.txt")));
  EXPECT_FALSE(c->remove(QStringLiteral("pub/a.txt")));
  EXPECT_TRUE(ftpResponseStartsWith(QStringLiteral("550")));
  EXPECT_FALSE(QFile::exists(server_->localPath(QStringLiteral("pub/a.txt"))));
}

}  // namespace
