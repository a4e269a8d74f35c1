// The File/FTP output against real FTP servers on 127.0.0.1: pyftpdlib, and vsftpd where the
// tests run as root.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <functional>
#include <iostream>
#include <set>

#include "common/DebugLog.h"
#include "outputs/file/FileOutputFixture.h"
#include "outputs/file/FtpSession.h"
#include "outputs/shared/WebTestPeers.h"
#include "service/iKIVOutputCallback.h"
#include "support/FtpTestServers.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct Mode {
  FtpTestServer::Kind kind;
  bool passive;
};

void PrintTo(const Mode& m, std::ostream* os) {
  *os << (m.kind == FtpTestServer::Kind::Vsftpd ? "vsftpd" : "pyftpdlib") << (m.passive ? " passive" : " active");
}

std::string modeName(const testing::TestParamInfo<Mode>& info) {
  return std::string(info.param.kind == FtpTestServer::Kind::Vsftpd ? "Vsftpd" : "PyFtpdLib") +
         (info.param.passive ? "Passive" : "Active");
}

class FtpFileOutputBase : public FileOutputFixture {
 protected:
  bool startServer(FtpTestServer::Kind kind, const FtpServerOptions& options = {}) {
    server = std::make_unique<FtpTestServer>(kind);
    if (server->start(options)) return true;
    why = server->whyNot();
    return false;
  }
  // An output that publishes to the server, passive unless told.
  void connectTo(cFileOutput& o, bool passive = true) const {
    o.UseFTPServer = true;
    o.FTPServerName = server->host();
    o.FTPServerPort = server->port();
    o.FTPUsername = server->user();
    o.FTPPassword = server->password();
    o.FTPPassiveMode = passive;
  }
  QByteArray onServer(const QString& name) const { return readFile(server->localPath(server->folder() + name)); }
  int logCount(const QString& prefix) const {
    int n = 0;
    for (const QString& line : server->log()) n += line.startsWith(prefix) ? 1 : 0;
    return n;
  }

  std::unique_ptr<FtpTestServer> server;
  QString why;
};

class FtpFileOutput : public FtpFileOutputBase, public testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    if (!startServer(GetParam().kind)) GTEST_SKIP() << why.toStdString();
  }
};

TEST_P(FtpFileOutput, PagesAndPicturesArrive) {
  const QString pics = folder(QStringLiteral("pics"));
  writeFile(pics + QStringLiteral("/a.jpg"), "picture a");
  writeFile(pics + QStringLiteral("/b.jpg"), "picture b");
  cFileOutput o;
  connectTo(o, GetParam().passive);
  const QString remote = server->folder();
  auto page = entry(source(QStringLiteral("now.html"),
                           "<HTML>\r\n<img src=\"<KIV_NOW_PICTUREFILENAME>\"><KIV_NOW_ITEMTITLE>\r\n</HTML>\r\n"),
                    remote + QStringLiteral("now.html"));
  auto numbered = entry(source(QStringLiteral("n.txt"), "<KIV_NOW_ITEMTITLE>"), remote + QStringLiteral("n.txt"));
  numbered->UseMultipleVersions = true;
  numbered->AddNoCache = false;
  // An XML page that declares UTF-8 arrives so, whatever the code page.
  const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>Caf\xc3\xa9 ";
  auto xml = entry(source(QStringLiteral("x.xml"), utf8 + "<KIV_NOW_ITEMTITLE></t>"), remote + QStringLiteral("x.xml"));
  xml->AddNoCache = false;
  o.AddUpdateFile(page);
  o.AddUpdateFile(numbered);
  o.AddUpdateFile(xml);
  service.LastUpdateOnServerIndex = 7;

  play(itemtype::kSong, QStringLiteral("Over the wire"), pics + QStringLiteral("/a.jpg"));
  EXPECT_TRUE(update(o)) << statusText(o).toStdString();
  const QByteArray html = onServer(QStringLiteral("now.html"));
  EXPECT_TRUE(html.startsWith("<HTML>\r\n<!-- KIV last updated this file...")) << html.constData();
  EXPECT_TRUE(html.contains("<!-- End of KIV modifications -->\r\n\r\n<img src=\"a.jpg\">Over the wire\r\n</HTML>"));
  EXPECT_EQ(onServer(QStringLiteral("n7.txt")), "Over the wire");
  EXPECT_EQ(onServer(QStringLiteral("x.xml")), utf8 + "Over the wire</t>");
  EXPECT_EQ(onServer(QStringLiteral("a.jpg")), "picture a");
  EXPECT_TRUE(onServer(QStringLiteral("now.html.tmp")).isEmpty());
  if (server->kind() == FtpTestServer::Kind::PyFtpdLib) {
    EXPECT_EQ(logCount(QStringLiteral("CMD STOR /n7.txt7.tmp")), 1);
    EXPECT_EQ(logCount(QStringLiteral("CMD STOR /a.jpg.tmp")), 1);
  }

  // The picture is there already: not sent again. A new one is, and the old one is deleted.
  writeFile(server->localPath(remote + QStringLiteral("a.jpg")), "changed on the server");
  play(itemtype::kSong, QStringLiteral("Same picture"), pics + QStringLiteral("/a.jpg"));
  EXPECT_TRUE(update(o));
  EXPECT_EQ(onServer(QStringLiteral("a.jpg")), "changed on the server");
  play(itemtype::kSong, QStringLiteral("Other picture"), pics + QStringLiteral("/b.jpg"));
  EXPECT_TRUE(update(o));
  EXPECT_EQ(onServer(QStringLiteral("b.jpg")), "picture b");
  EXPECT_FALSE(QFile::exists(server->localPath(remote + QStringLiteral("a.jpg"))));
  EXPECT_TRUE(onServer(QStringLiteral("now.html")).contains("<img src=\"b.jpg\">Other picture"));
}

// A second client fetches the page again and again while 200 updates replace it: it only ever
// gets a whole page, the old one or the new one, and never finds it missing.
class FtpReaders : public FtpFileOutputBase, public testing::WithParamInterface<Mode> {};

TEST_P(FtpReaders, OnlyEverSeeAWholeOldOrNewPage) {
  const QString watch =
      QLatin1String(GetParam().kind == FtpTestServer::Kind::Vsftpd ? "pub/" : "") + QStringLiteral("now.html");
  if (!startServer(GetParam().kind, {.watch = watch, .poll = true})) GTEST_SKIP() << why.toStdString();
  QByteArray body;
  for (int i = 0; i < 100; ++i) body += "a line that makes the page long enough to be caught half-written\r\n";
  cFileOutput o;
  connectTo(o);
  o.AddUpdateFile(entry(source(QStringLiteral("now.html"), "<KIV_NOW_ITEMTITLE>\r\n" + body),
                        server->folder() + QStringLiteral("now.html")));
  std::set<QByteArray> published;
  for (int i = 0; i < 200; ++i) {
    play(itemtype::kSong, QStringLiteral("title %1").arg(i));
    ASSERT_TRUE(update(o)) << statusText(o).toStdString();
    published.insert(sha1Hex(onServer(QStringLiteral("now.html"))));
  }
  EXPECT_EQ(published.size(), 200u);
  int seen = 0, missing = 0, foreign = 0;
  for (const QString& line : server->pollLog()) {
    const QByteArray digest = line.mid(5).toLatin1();
    if (digest == "MISSING") {
      missing += seen > 0 ? 1 : 0;  // before the first page there is none
    } else {
      ++seen;
      foreign += published.count(digest) ? 0 : 1;
    }
  }
  EXPECT_GT(seen, 50);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(foreign, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpReaders,
                         testing::Values(Mode{FtpTestServer::Kind::PyFtpdLib, true},
                                         Mode{FtpTestServer::Kind::Vsftpd, true}),
                         modeName);

INSTANTIATE_TEST_SUITE_P(Servers, FtpFileOutput,
                         testing::Values(Mode{FtpTestServer::Kind::PyFtpdLib, true},
                                         Mode{FtpTestServer::Kind::PyFtpdLib, false},
                                         Mode{FtpTestServer::Kind::Vsftpd, true},
                                         Mode{FtpTestServer::Kind::Vsftpd, false}),
                         modeName);

class PyFtpFileOutput : public FtpFileOutputBase {
 protected:
  // A new server, and the output with one page for it.
  void start(const FtpServerOptions& options = {}) {
    server.reset();
    ASSERT_TRUE(startServer(FtpTestServer::Kind::PyFtpdLib, options)) << why.toStdString();
    connectTo(output);
    if (output.UpdateFileCount() == 0)
      output.AddUpdateFile(
          entry(source(QStringLiteral("now.html"), "<KIV_NOW_ITEMTITLE>"), QStringLiteral("now.html")));
    play(itemtype::kSong, QStringLiteral("new page"));
  }
  cFileOutput output;
};

TEST_F(PyFtpFileOutput, ConnectionFailuresGiveTheirStatusWithoutThePassword) {
  start();
  logging();
  // A wrong password that the server's refusal happens to repeat.
  output.FTPPassword = QStringLiteral("Authentication");
  EXPECT_FALSE(output.PrepareOutput(&service, 1));
  EXPECT_FALSE(output.UpdateOutput(&service, 1));
  EXPECT_TRUE(output.FinishOutput(&service, 1));
  EXPECT_EQ(output.Status(), filestatus::NoConnection);
  const QString refused = statusText(output);
  EXPECT_TRUE(refused.startsWith(QStringLiteral("Couldn't connect To Server : \n\n530"))) << refused.toStdString();
  EXPECT_FALSE(refused.contains(QStringLiteral("Authentication")));

  // The right password: published, and neither it nor the wrong one is in the debug log.
  output.FTPPassword = server->password();
  EXPECT_TRUE(update(output)) << statusText(output).toStdString();
  EXPECT_EQ(onServer(QStringLiteral("now.html")), "new page");
  const QString log = debugLog();
  EXPECT_TRUE(log.contains(QStringLiteral("Couldn't connect to FTP server 127.0.0.1 Couldn't connect To Server")));
  EXPECT_FALSE(log.contains(QStringLiteral("Authentication")));
  EXPECT_FALSE(log.contains(server->password()));

  // The server has gone.
  server->stop();
  EXPECT_FALSE(update(output));
  EXPECT_EQ(output.Status(), filestatus::NoConnection);
  EXPECT_TRUE(statusText(output).startsWith(QStringLiteral("Couldn't connect To Server : \n\n")));
}

// A user name and password written into the server name log on, and are shown neither in the
// status nor in the debug log, also when the server refuses them.
TEST_F(PyFtpFileOutput, CredentialsInTheServerNameAreNeverShown) {
  start();
  logging();
  output.FTPUsername.clear();
  output.FTPPassword.clear();
  output.FTPServerName = server->user() + QStringLiteral(":Wr0ngPassw0rd@") + server->host();
  EXPECT_FALSE(update(output));
  EXPECT_EQ(output.Status(), filestatus::NoConnection);
  EXPECT_TRUE(statusText(output).contains(QStringLiteral("530"))) << statusText(output).toStdString();
  EXPECT_FALSE(statusText(output).contains(QStringLiteral("Wr0ngPassw0rd")));

  output.FTPServerName = server->user() + QLatin1Char(':') + server->password() + QLatin1Char('@') + server->host();
  EXPECT_TRUE(update(output)) << statusText(output).toStdString();
  EXPECT_EQ(onServer(QStringLiteral("now.html")), "new page");
  const QString log = debugLog();
  EXPECT_TRUE(log.contains(QStringLiteral("Couldn't connect to FTP server ********@127.0.0.1 "))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Wr0ngPassw0rd")));
  EXPECT_FALSE(log.contains(server->password()));
}

TEST_F(PyFtpFileOutput, AFolderTheUserMayNotWriteGivesTheSendStatus) {
  start();
  output.UpdateFile(1)->setDestinationFileName(server->readOnlyFolder() + QStringLiteral("now.html"));
  EXPECT_FALSE(update(output));
  EXPECT_EQ(output.Status(), filestatus::TransferFailed);
  EXPECT_TRUE(statusText(output).startsWith(QStringLiteral("Couldn't upload file to temp file : \n\n550")))
      << statusText(output).toStdString();
}

// A server that says every name exists: the search for a free temporary name gives up, and the
// update fails instead of hanging.
TEST_F(PyFtpFileOutput, TheSearchForAFreeTemporaryNameIsBounded) {
  start({.everyNameExists = true});
  EXPECT_FALSE(update(output));
  EXPECT_EQ(output.Status(), filestatus::TransferFailed);
  EXPECT_TRUE(statusText(output).startsWith(QStringLiteral("Couldn't upload file to temp file : ")));
  const int checks = logCount(QStringLiteral("CMD MDTM"));
  EXPECT_GE(checks, cFileOutput::kTemporaryNameTries);
  EXPECT_LE(checks, cFileOutput::kTemporaryNameTries + 2);
}

// Servers that will not rename onto an existing file: the old page is moved aside under a
// "KIV" + five digits + ".TMP" name for the rename, and back when the new page cannot take its
// place, so the folder never loses the page.
TEST_F(PyFtpFileOutput, ServersThatRefuseToReplaceKeepTheOldPageUntilTheNewOneIsIn) {
  start({.noOverwriteRename = true});
  writeFile(server->localPath(QStringLiteral("now.html")), "old page");
  EXPECT_TRUE(update(output)) << statusText(output).toStdString();
  EXPECT_EQ(onServer(QStringLiteral("now.html")), "new page");
  const QRegularExpression aside(QStringLiteral("^CMD RNTO /KIV\\d{5}\\.TMP$"));
  EXPECT_EQ(server->log().filter(aside).size(), 1) << server->log().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(QDir(server->localPath(QString())).entryList(QDir::Files), QStringList{QStringLiteral("now.html")});

  start({.noOverwriteRename = true, .denyRenameFrom = QStringLiteral("\\.tmp$")});
  writeFile(server->localPath(QStringLiteral("now.html")), "old page");
  EXPECT_FALSE(update(output));
  EXPECT_EQ(output.Status(), filestatus::TransferFailed);
  EXPECT_TRUE(statusText(output).startsWith(QStringLiteral("Couldn't rename temp file to final name - \n\n550")))
      << statusText(output).toStdString();
  EXPECT_EQ(onServer(QStringLiteral("now.html")), "old page");
}

// A server that cannot store the page says so on the control connection, whether it closes the
// data connection first (vsftpd on a full disk, pyftpdlib over a quota), answers right after its 150, or
// keeps the data connection open without reading it: its reply, number and text, is the status
// and is in the debug log as soon as it has come.
TEST_F(PyFtpFileOutput, TheServersRefusalOfAnUploadIsTheStatusAtOnce) {
  struct Case {
    const char* name;
    std::function<bool()> start;  // false: this server cannot run here
    const char* reply;
  };
  std::unique_ptr<RawFtpServer> raw;
  auto rawServer = [&](const char* mode, double delay = 0) {
    return [&, mode, delay] {
      raw = std::make_unique<RawFtpServer>(QString::fromLatin1(mode), delay);
      if (!raw->ok()) return false;
      output.UseFTPServer = true;
      output.FTPServerName = QStringLiteral("127.0.0.1");
      output.FTPServerPort = raw->port();
      return true;
    };
  };
  const Case cases[] = {
      // pyftpdlib's words for a failed write. (On a file system that is really full it may say
      // nothing at all: its own clean-up fails on the buffered bytes before it answers.)
      {"pyftpdlib, over its quota", [&] { return start({.failWritesAfter = 1}), true; }, "426 "},
      {"vsftpd, disk full",
       [&] {
         server.reset();
         if (!startServer(FtpTestServer::Kind::Vsftpd, {.fullDisk = true})) return false;
         connectTo(output);
         output.UpdateFile(1)->setDestinationFileName(server->folder() + QStringLiteral("now.html"));
         return true;
       },
       "451 Failure writing to local file."},
      {"refused after 150, data connection closed", rawServer("refuse-close"), "451 Failure writing to local file."},
      {"refused after 150, data connection kept open", rawServer("refuse-open"), "451 Failure writing to local file."},
      // The refusal on its own, once the upload waits on a data connection that nobody reads: curl
      // would wait there for the reply limit (a minute) and call it a time-out.
      {"refused during the upload, data connection kept open", rawServer("refuse-open-later", 1),
       "451 Failure writing to local file."},
      // The reason comes a while after the data connection broke: it is waited for.
      {"refused 2 s after the data connection closed", rawServer("refuse-close-late", 2),
       "451 Failure writing to local file."},
  };
  play(itemtype::kSong, QStringLiteral("new page"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A page large enough to be still on its way when the server gives up.
    if (output.UpdateFileCount() == 0)
      output.AddUpdateFile(entry(source(QStringLiteral("now.html"), "<KIV_NOW_ITEMTITLE>" + QByteArray(400000, 'x')),
                                 QStringLiteral("now.html")));
    if (!c.start()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << why.toStdString() << std::endl;
      continue;
    }
    logging();
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(update(output));
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(output.Status(), filestatus::TransferFailed);
    const QString status = statusText(output);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Couldn't upload file to temp file : \n\n") + QLatin1String(c.reply)))
        << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Failed sending data"))) << status.toStdString();
    const QString log = debugLog();
    EXPECT_TRUE(log.contains(QStringLiteral("FTP < ") + QLatin1String(c.reply))) << log.toStdString();
    EXPECT_TRUE(log.contains(
        debugEntryText(QStringLiteral("Couldn't upload file to temp file : \n\n") + QLatin1String(c.reply))))
        << log.toStdString();
    setDebugMode(0);
  }
}

// A server that drops the data connection of an upload and then says nothing is given up on once
// the wait for its reason (5 s) is over, well before the reply limit of a minute.
TEST_F(PyFtpFileOutput, AServerThatDropsTheUploadAndSaysNothingIsGivenUpOnSoon) {
  RawFtpServer raw(QStringLiteral("close-silent"));
  ASSERT_TRUE(raw.ok());
  output.UseFTPServer = true;
  output.FTPServerName = QStringLiteral("127.0.0.1");
  output.FTPServerPort = raw.port();
  output.AddUpdateFile(entry(source(QStringLiteral("now.html"), "<KIV_NOW_ITEMTITLE>" + QByteArray(400000, 'x')),
                             QStringLiteral("now.html")));
  play(itemtype::kSong, QStringLiteral("new page"));
  ASSERT_EQ(wininet::detail::replyTimeLimit(), 60);
  QElapsedTimer took;
  took.start();
  EXPECT_FALSE(update(output));
  EXPECT_GE(took.elapsed(), 5000);
  EXPECT_LT(took.elapsed(), 30000);
  EXPECT_EQ(output.Status(), filestatus::TransferFailed);
  EXPECT_FALSE(statusText(output).contains(QStringLiteral("Timeout"))) << statusText(output).toStdString();
}

// What the service window would show of the output each time the output tells it.
struct ShownStatus : iKIVOutputCallback {
  void UpdateStatusDisplay(iKIVOutput* o) override { shown << statusText(*o); }
  QStringList shown;
};

struct ReplyTimeLimit {
  explicit ReplyTimeLimit(int seconds) { wininet::detail::setReplyTimeLimit(seconds); }
  ~ReplyTimeLimit() { wininet::detail::setReplyTimeLimit(60); }
};

// A server that stops answering: the update gives up within the time limit, the status says
// which step was left unanswered, and while it waited the window showed the output waiting.
TEST_F(PyFtpFileOutput, AServerThatStopsAnsweringIsReportedWithItsCause) {
  const ReplyTimeLimit limit(2);
  struct Case {
    const char* mode;
    qint32 status;
    const char* text;
    const char* whileWaiting;
  };
  const Case cases[] = {
      {"mute", filestatus::NoConnection,
       "Couldn't connect To Server : \n\nTimeout was reached: the server sent no greeting within 2 s", "Connecting"},
      {"silent-stor", filestatus::TransferFailed,
       "Couldn't upload file to temp file : \n\nTimeout was reached: no reply from the server within 2 s after STOR ",
       "Waiting for server"},
      {"silent-end", filestatus::TransferFailed,
       "Couldn't upload file to temp file : \n\nTimeout was reached: no reply from the server within 2 s after STOR ",
       "Waiting for server"},
  };
  output.AddUpdateFile(entry(source(QStringLiteral("now.html"), "<KIV_NOW_ITEMTITLE>"), QStringLiteral("now.html")));
  play(itemtype::kSong, QStringLiteral("new page"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RawFtpServer raw(QString::fromLatin1(c.mode));
    ASSERT_TRUE(raw.ok());
    output.UseFTPServer = true;
    output.FTPServerName = QStringLiteral("127.0.0.1");
    output.FTPServerPort = raw.port();
    output.FTPUsername = QStringLiteral("user");
    output.FTPPassword = QStringLiteral("password");
    ShownStatus window;
    output.StartOutput(&window);
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(update(output));
    EXPECT_LT(took.elapsed(), 10000);
    output.StopOutput();
    EXPECT_EQ(output.Status(), c.status);
    EXPECT_TRUE(statusText(output).startsWith(QLatin1String(c.text))) << statusText(output).toStdString();
    EXPECT_TRUE(window.shown.contains(QLatin1String(c.whileWaiting))) << window.shown.join(" | ").toStdString();
    EXPECT_FALSE(window.shown.contains(QStringLiteral("OK"))) << window.shown.join(" | ").toStdString();
  }
}

// A server that never greets, or greets and never lets the output log on, is given up on after
// the limit of connecting and logging on, 30 s unless told, even when the reply limit is longer;
// the status names that limit and what was left unanswered, also through a proxy, and a proxy
// that never answers the tunnel request is named itself.
TEST_F(PyFtpFileOutput, TheGreetingHasALimitOfItsOwn) {
  EXPECT_EQ(wininet::detail::greetingTimeLimit(), 30);
  ASSERT_EQ(wininet::detail::replyTimeLimit(), 60);
  struct GreetingLimit {
    GreetingLimit() { wininet::detail::setGreetingTimeLimit(2); }
    ~GreetingLimit() { wininet::detail::setGreetingTimeLimit(wininet::detail::kDefaultGreetingTimeLimit); }
  } limit;
  TunnelProxy tunnel;
  ASSERT_TRUE(tunnel.ok());
  RawFtpServer muteProxy(QStringLiteral("mute"));
  ASSERT_TRUE(muteProxy.ok());
  const int tunnelPort = tunnel.address().section(QLatin1Char(':'), 1).toInt();
  const QString noGreeting = QStringLiteral(
      "Couldn't connect To Server : \n\nTimeout was reached: the server sent no greeting within 2 s\r\n");
  const QString noLogOn = QStringLiteral(
      "Couldn't connect To Server : \n\nTimeout was reached: the server did not complete the log-on within 2 s (no "
      "reply after USER user)\r\n");
  struct Case {
    const char* mode;
    int proxyPort;  // 0: none
    QString says;
  };
  const Case cases[] = {
      {"mute", 0, noGreeting},
      {"greet-only", 0, noLogOn},
      {"mute", tunnelPort, noGreeting},
      {"greet-only", tunnelPort, noLogOn},
      {"greet-only", muteProxy.port(),
       QStringLiteral("Couldn't connect To Proxy : \n\nThe proxy 127.0.0.1:%1 did not answer within 2 s\r\n")
           .arg(muteProxy.port())},
  };
  output.UseFTPServer = true;
  output.FTPServerName = QStringLiteral("127.0.0.1");
  output.FTPUsername = QStringLiteral("user");
  output.FTPPassword = QStringLiteral("password");
  output.FTPProxyName = QStringLiteral("127.0.0.1");
  output.AddUpdateFile(entry(source(QStringLiteral("now.html"), "<KIV_NOW_ITEMTITLE>"), QStringLiteral("now.html")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    RawFtpServer raw(QLatin1String(c.mode));
    ASSERT_TRUE(raw.ok());
    output.FTPServerPort = raw.port();
    output.FTPUseProxy = c.proxyPort != 0 ? -1 : 0;
    output.FTPProxyPort = c.proxyPort;
    play(itemtype::kSong, QStringLiteral("new page ") + QString::number(c.proxyPort) + QLatin1String(c.mode));
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(update(output));
    EXPECT_GE(took.elapsed(), 1900);
    EXPECT_LT(took.elapsed(), 20000);
    EXPECT_TRUE(statusText(output).startsWith(c.says)) << statusText(output).toStdString();
  }
}

TEST_F(PyFtpFileOutput, ThroughAProxy) {
  TunnelProxy proxy;
  ASSERT_TRUE(proxy.ok());
  start();
  output.FTPUseProxy = -1;
  output.FTPProxyName = QStringLiteral("127.0.0.1");
  output.FTPProxyPort = proxy.address().section(QLatin1Char(':'), 1).toInt();
  EXPECT_TRUE(update(output)) << statusText(output).toStdString();
  EXPECT_EQ(onServer(QStringLiteral("now.html")), "new page");
  EXPECT_GE(proxy.tunnels(), 1);

  // A proxy that fails is named with what it answered; the server, never reached, is not blamed:
  // one that is not there, one whose name is unknown, and Debian's squid with its stock rules,
  // which tunnel to port 443 only.
  const ClosedPort nobody;
  SquidProxy squid;
  const bool haveSquid = squid.start();
  struct Case {
    QString name;
    int port;
    QString says;
  };
  std::vector<Case> cases{{QStringLiteral("127.0.0.1"), nobody.port(),
                           QStringLiteral("Failed to connect to the proxy 127.0.0.1:%1").arg(nobody.port())},
                          {QStringLiteral("no-such-proxy.invalid"), 3128,
                           QStringLiteral("Could not resolve proxy: no-such-proxy.invalid")}};
  if (haveSquid)
    cases.push_back(
        {QStringLiteral("127.0.0.1"), squid.port(),
         QStringLiteral("The proxy 127.0.0.1:%1 answered: CONNECT tunnel failed, response 403").arg(squid.port())});
  else
    ADD_FAILURE() << squid.whyNot().toStdString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    output.FTPProxyName = c.name;
    output.FTPProxyPort = c.port;
    EXPECT_FALSE(update(output));
    EXPECT_EQ(output.Status(), filestatus::NoConnection);
    const QString shown = statusText(output);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Couldn't connect To Proxy : "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
  }
  // Without the proxy, a server that is not there is the server's failure.
  output.FTPUseProxy = 0;
  output.FTPServerPort = nobody.port();
  EXPECT_FALSE(update(output));
  EXPECT_TRUE(statusText(output).startsWith(QStringLiteral("Couldn't connect To Server : ")))
      << statusText(output).toStdString();
}

// IPv6 names: the proxy "::1" is the same host as "[::1]"; a server name with a port written
// after it is no host name, and the status says so.
TEST_F(PyFtpFileOutput, IPv6NamesOfTheProxyAndTheServer) {
  start();
  SquidProxy squid;
  ASSERT_TRUE(squid.start({.tunnelAnyPort = true, .alsoOnIpv6 = true})) << squid.whyNot().toStdString();
  output.FTPUseProxy = -1;
  output.FTPProxyPort = squid.port();
  int page = 0;
  for (const QString& proxy : {QStringLiteral("::1"), QStringLiteral("[::1]")}) {
    SCOPED_TRACE(proxy.toStdString());
    output.FTPProxyName = proxy;
    const QByteArray text = "page " + QByteArray::number(++page);
    play(itemtype::kSong, QString::fromLatin1(text));
    EXPECT_TRUE(update(output)) << statusText(output).toStdString();
    EXPECT_EQ(onServer(QStringLiteral("now.html")), text);
  }
  // Squid logs a tunnel when it ends: the control connections' once the output has closed them.
  const QString control = QStringLiteral("::1 TCP_TUNNEL/200 %1 CONNECT 127.0.0.1:%2");
  EXPECT_TRUE(waitFor([&] {
    return squid.accessLog()
               .filter(QRegularExpression(control.arg(QStringLiteral("\\d+")).arg(server->port())))
               .size() == 2;
  })) << squid.accessLog().join('\n').toStdString();

  output.FTPUseProxy = 0;
  for (const QString& name : {QStringLiteral("[::1]:%1"), QStringLiteral("127.0.0.1:%1")}) {
    output.FTPServerName = name.arg(server->port());
    SCOPED_TRACE(output.FTPServerName.toStdString());
    play(itemtype::kSong, QStringLiteral("page ") + name);
    EXPECT_FALSE(update(output));
    EXPECT_EQ(output.Status(), filestatus::NoConnection);
    EXPECT_TRUE(statusText(output).startsWith(
        QStringLiteral("Couldn't connect To Server : \n\nThe server name %1 is not a host name or address (the port is "
                       "set on its own)\r\n")
            .arg(output.FTPServerName)))
        << statusText(output).toStdString();
  }
}

// Told to use a proxy, the output goes through it for every server, also one that the
// environment's no_proxy names: the output has no bypass list of its own. When the proxy then
// cannot reach the server, the status says what the proxy answered.
TEST_F(PyFtpFileOutput, TheProxyIsUsedAlsoForAServerNoProxyNames) {
  start();
  SquidProxy squid;
  ASSERT_TRUE(squid.start({.tunnelAnyPort = true})) << squid.whyNot().toStdString();
  const ProxyVariables bypass({{"no_proxy", QStringLiteral("127.0.0.1,localhost,::1")},
                               {"NO_PROXY", QStringLiteral("127.0.0.1,localhost,::1")}});
  output.FTPUseProxy = -1;
  output.FTPProxyName = QStringLiteral("127.0.0.1");
  output.FTPProxyPort = squid.port();
  EXPECT_TRUE(update(output)) << statusText(output).toStdString();
  EXPECT_EQ(onServer(QStringLiteral("now.html")), "new page");
  EXPECT_TRUE(squid.waitForLog(QStringLiteral("CONNECT 127.0.0.1:%1").arg(server->port())))
      << squid.accessLog().join('\n').toStdString();

  server->stop();
  play(itemtype::kSong, QStringLiteral("newer page"));
  EXPECT_FALSE(update(output));
  EXPECT_EQ(output.Status(), filestatus::NoConnection);
  EXPECT_TRUE(statusText(output).startsWith(
      QStringLiteral(
          "Couldn't connect To Proxy : \n\nThe proxy 127.0.0.1:%1 answered: CONNECT tunnel failed, response 503")
          .arg(squid.port())))
      << statusText(output).toStdString();
}

}  // namespace
