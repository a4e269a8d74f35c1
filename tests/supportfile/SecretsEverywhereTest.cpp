// Every setting of every output kind that can carry a credential, and the support file's own:
// a marked secret in each, the output run against a peer that quotes back what it got, and the
// secret found nowhere in the debug log, the outputs grid, the status texts or the support file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "DabOutputTestSupport.h"
#include "RecordingEvents.h"
#include "WebTestPeers.h"
#include "common/Base64.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/Secrets.h"
#include "console/OutputsGridContent.h"
#include "outputs/dab/cDABOutput.h"
#include "outputs/file/cFileOutput.h"
#include "outputs/file/cFileParameters.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/relay/cKIVRelayOutput.h"
#include "outputs/social/cFacebookOutput.h"
#include "outputs/social/cTwitterOutput.h"
#include "outputs/streaming/cEncoderOutput.h"
#include "playout/PlayoutItem.h"
#include "service/OutputKinds.h"
#include "service/cKIVService.h"
#include "support/DebugCapture.h"
#include "support/FtpTestServers.h"
#include "support/Patience.h"
#include "support/TestSupport.h"
#include "support/ZipListing.h"
#include "supportfile/RegistryExport.h"
#include "supportfile/SupportFileGenerator.h"
#include "supportfile/SupportSettings.h"

namespace kestrune {
namespace {

constexpr auto HKLM = RegistryTools::HKEY_LOCAL_MACHINE;

// Every form in which a secret would give itself away.
QStringList tellTales(const QString& secret) {
  return {secret, GeneralTools::ScrambleText(secret, true), QString::fromLatin1(QUrl::toPercentEncoding(secret))};
}

struct OutputRun {
  std::shared_ptr<iKIVOutput> output;
  int type = 0;
  QStringList secrets;  // every one must stay hidden
};

class SecretsEverywhere : public ::testing::Test {
 protected:
  void SetUp() override {
    service = std::make_unique<cKIVService>();
    service->ServiceName = QStringLiteral("Kestrune FM");
    auto item = PlayoutItem::create();
    item->itemType = itemtype::kSong;
    item->itemTitle = QStringLiteral("Song");
    service->SetCurrentItem(item);
  }

  // Stores the output's settings and reads them back into a new one of its kind, so that what
  // runs is what the registry holds; then one update, and whatever the output shows or logs.
  void runAndCollect(OutputRun& run, const std::function<bool()>& settled) {
    iKIVOutput& o = *run.output;
    o.StartOutput(&callback);
    o.PrepareOutput(service.get(), updatemode::Forced);
    o.UpdateOutput(service.get(), updatemode::Forced);
    o.FinishOutput(service.get(), updatemode::Forced);
    EXPECT_TRUE(test::eventually(o.GetShortTypeDescription().toStdString() + " settled", settled));
    // The output's own status text, which the callback reports; the grid row comes at the end.
    qint32 colour = 0;
    shown << o.GetStatusString(colour);
    addToGrid(run.type, run.output);
    o.SaveSettings(1, run.type * 10 + 1);
    o.StopOutput();
    hidden << run.secrets;
  }

  void addToGrid(int type, const iKIVOutputPtr& output) {
    switch (type) {
      case outputtype::HTTP:
        grid.AddHTTPOutput(output);
        break;
      case outputtype::Encoder:
        grid.AddEncoderOutput(output);
        break;
      case outputtype::FileFTP:
        grid.AddFileFTPOutput(output);
        break;
      case outputtype::DAB:
        grid.AddDABOutput(output);
        break;
      case outputtype::Serial:
        grid.AddSerialOutput(output);
        break;
      case outputtype::KIVRelay:
        grid.AddKIVRelayOutput(output);
        break;
      case outputtype::Facebook:
        grid.AddFacebookOutput(output);
        break;
      case outputtype::Twitter:
        grid.AddTwitterOutput(output);
        break;
      default:
        ADD_FAILURE() << "no grid row for kind " << type;
    }
  }

  void expectHidden(const QString& where, const QString& text) const {
    for (const QString& secret : hidden)
      for (const QString& form : tellTales(secret))
        EXPECT_FALSE(text.contains(form)) << where.toStdString() << " shows " << form.toStdString() << ":\n"
                                          << text.toStdString();
  }

  test::ScopedMachineRoot root;
  test::DebugCapture log;
  std::unique_ptr<cKIVService> service;
  cKIVService grid;  // holds every output run, for the outputs grid's rows
  test::RecordingCallback callback;
  QStringList shown;   // status texts and grid cells
  QStringList hidden;  // every secret put in
};

TEST_F(SecretsEverywhere, NoSettingShowsItsSecretAnywhere) {
  QTemporaryDir dir;
  const test::ClosedPort nobody;

  // HTTP: a server name with a user and password before the host, a password in the URL's query,
  // and the log-on password; the error page quotes the request's target and headers (its
  // Authorization) back, and the bare token of the Basic value that went. Without a log-on the
  // server name's user and password go as that token.
  test::RecordingServer web;
  test::PeerOptions page;
  page.status = 401;
  page.contentType = QStringLiteral("text/html");
  // The page also names the credentials without saying what they are: the log-on's token and the
  // query's password.
  page.body = QStringLiteral("<p>Credentials ") + CBase64().EncodeString(QStringLiteral("studio:HttpPw02"), false) +
              QStringLiteral(" HttpQueryPw18</p><pre>You sent: ");
  page.echo = true;
  page.echoHeaders = true;
  page.echoToken = true;
  ASSERT_TRUE(web.start(page)) << web.whyNot().toStdString();
  // The page did come back with the header and the token in it: the test shows what it claims to.
  const auto expectQuoted = [&] {
    const QString last = callback.reports.last().text;
    EXPECT_TRUE(last.contains(QStringLiteral("Authorization")) && last.contains(QStringLiteral("<p>token ********")))
        << last.toStdString();
  };
  for (const bool logOn : {true, false}) {
    auto http = std::make_shared<cHTTPOutput>();
    http->ServerName = QStringLiteral("hsu:HttpServerPw01@127.0.0.1");
    http->ServerPort = web.port();
    http->URL = QStringLiteral("/now?user=studio&pass=HttpQueryPw18");
    http->UseAuthentication = logOn;
    http->UserName = QStringLiteral("studio");
    http->Password = QStringLiteral("HttpPw02");
    OutputRun run{http,
                  outputtype::HTTP,
                  {QStringLiteral("HttpServerPw01"), QStringLiteral("HttpPw02"), QStringLiteral("HttpQueryPw18")}};
    run.secrets << CBase64().EncodeString(QStringLiteral("studio:HttpPw02"), false)
                << CBase64().EncodeString(QStringLiteral("hsu:HttpServerPw01"), false);
    const int before = int(callback.reports.size());
    runAndCollect(run, [&] { return callback.reports.size() > before + 1; });
    expectQuoted();
  }

  // Streaming server, both kinds: the server name (Basic to SHOUTcast) and the password (in the
  // query, and Basic to Icecast).
  test::RecordingServer castPeer;
  page.body = QStringLiteral("<pre>You sent: ");
  ASSERT_TRUE(castPeer.start(page)) << castPeer.whyNot().toStdString();
  for (const qint32 kind : {encodertype::SHOUTcast, encodertype::Icecast2}) {
    auto cast = std::make_shared<cEncoderOutput>();
    cast->EncoderType = kind;
    cast->CastServerName = QStringLiteral("csu:CastServerPw03@127.0.0.1");
    cast->CastServerPort = castPeer.port();
    cast->CastServerPassword = QStringLiteral("Cast%Pw 04");
    OutputRun run{cast, outputtype::Encoder, {QStringLiteral("CastServerPw03"), QStringLiteral("Cast%Pw 04")}};
    run.secrets << CBase64().EncodeString(QStringLiteral("source:Cast%Pw 04"), false)
                << CBase64().EncodeString(QStringLiteral("csu:CastServerPw03"), false);
    const int before = int(callback.reports.size());
    runAndCollect(run, [&] { return callback.reports.size() > before + 1; });
    expectQuoted();
  }

  // File/FTP: the server's password, a user and password before the server's and the proxy's
  // names, through a proxy that is not there and one that quotes the token it was sent, then to a
  // server that refuses the password, and to one that quotes the password of the server name back.
  const QString source = dir.filePath(QStringLiteral("now.txt"));
  test::writeFile(source, "<KIV_NOW_ITEMTITLE>");
  test::FtpTestServer ftp;
  ASSERT_TRUE(ftp.start()) << ftp.whyNot().toStdString();
  test::TunnelProxy quotingProxy(true);
  ASSERT_TRUE(quotingProxy.ok());
  const test::EchoingFtpServer echoingFtp;
  struct FtpCase {
    int proxyPort;  // 0: none
    int serverPort;
    QString user;
  };
  for (const FtpCase& c : {FtpCase{nobody.port(), ftp.port(), ftp.user()},
                           FtpCase{quotingProxy.address().section(QLatin1Char(':'), 1).toInt(), ftp.port(), ftp.user()},
                           FtpCase{0, ftp.port(), ftp.user()}, FtpCase{0, echoingFtp.port(), QString()},
                           FtpCase{0, echoingFtp.port(), QStringLiteral("studio")}}) {
    auto file = std::make_shared<cFileOutput>();
    auto entry = std::make_shared<cFileParameters>();
    entry->setSourceFileName(source);
    entry->setDestinationFileName(QStringLiteral("now.txt"));
    file->AddUpdateFile(entry);
    file->UseFTPServer = true;
    file->FTPServerName = QStringLiteral("fsu:FtpServer%40Pw05@127.0.0.1");
    file->FTPServerPort = c.serverPort;
    file->FTPUsername = c.user;
    file->FTPPassword = QStringLiteral("FtpPw06");
    file->FTPUseProxy = c.proxyPort != 0 ? 1 : 0;
    file->FTPProxyName = QStringLiteral("fpu:FtpProxyPw14@127.0.0.1");
    file->FTPProxyPort = c.proxyPort;
    OutputRun run{file,
                  outputtype::FileFTP,
                  {QStringLiteral("FtpServer%40Pw05"), QStringLiteral("FtpServer@Pw05"), QStringLiteral("FtpPw06"),
                   QStringLiteral("FtpProxyPw14")}};
    run.secrets << CBase64().EncodeString(QStringLiteral("fpu:FtpProxyPw14"), false);
    runAndCollect(run, [&] { return file->Status() != outputstatus::Connecting; });
    EXPECT_NE(file->Status(), outputstatus::OK);
  }
  // The quoting peers did quote: the proxy its token, the server the password.
  EXPECT_TRUE(log.text().contains(QStringLiteral("407 Refused, token ********"))) << log.text().toStdString();
  EXPECT_TRUE(log.text().contains(QStringLiteral("password was ********"))) << log.text().toStdString();

  // DAB: the password of the service it logs on to (refused by the server), of its listening
  // service, and a user and password before the server's name.
  for (const bool userBeforeHost : {false, true}) {
    test::DabServer dabServer;
    auto dab = std::make_shared<cDABOutput>();
    dab->ServerName = userBeforeHost ? QStringLiteral("dsu:DabServerPw07@127.0.0.1") : QStringLiteral("127.0.0.1");
    dab->ServerPort = dabServer.port();
    dab->ServiceName = QStringLiteral("Kestrune FM");
    dab->ServicePassword = QStringLiteral("DabPw08");
    dab->ListenServicePassword = QStringLiteral("DabListenPw09");
    OutputRun run{dab,
                  outputtype::DAB,
                  {QStringLiteral("DabServerPw07"), QStringLiteral("DabPw08"), QStringLiteral("DabListenPw09")}};
    // A user and password before the host name no server: that run only shows and stores them.
    runAndCollect(run, [&] { return userBeforeHost || !dabServer.logins.isEmpty(); });
  }

  // IP/serial over TCP and the relay: their addresses, with a user and password before the host.
  {
    auto device = std::make_shared<cIPSerialOutput>();
    device->SerialMode = 1;
    device->SerialAddress = QStringLiteral("isu:DevicePw10@127.0.0.1:%1").arg(nobody.port());
    device->Settings.clear();
    OutputRun run{device, outputtype::Serial, {QStringLiteral("DevicePw10")}};
    runAndCollect(run, [] { return true; });
  }
  {
    auto relay = std::make_shared<cKIVRelayOutput>();
    relay->KIVAddress = QStringLiteral("rsu:RelayPw11@127.0.0.1");
    OutputRun run{relay, outputtype::KIVRelay, {QStringLiteral("RelayPw11")}};
    runAndCollect(run, [] { return true; });
  }

  // Facebook and Twitter: the posting programs' authorisation references.
  for (const auto& [name, value] :
       {std::pair{"OutputFacebookAppAuthRef", "FacebookRef12"}, std::pair{"OutputTwitterAppAuthRef", "TwitterRef13"},
        std::pair{"ServiceFacebookAppAuthRef", "FacebookRef14"},
        std::pair{"ServiceTwitterAppAuthRef", "TwitterRef15"}}) {
    RegistryTools::WriteString(HKLM, QStringLiteral("SOFTWARE\\Kestrune"), QLatin1String(name), QLatin1String(value));
    hidden << QLatin1String(value);
  }
  for (const bool facebook : {true, false}) {
    std::shared_ptr<iKIVOutput> social;
    if (facebook)
      social = std::make_shared<cFacebookOutput>();
    else
      social = std::make_shared<cTwitterOutput>();
    OutputRun run{social, facebook ? outputtype::Facebook : outputtype::Twitter, {}};
    runAndCollect(run, [] { return true; });
  }

  // The support file's own settings: the upload's password and an address with a user and
  // password before its host; an upload that fails says why without them.
  const QString key = supportsettings::registryKey();
  RegistryTools::WriteString(HKLM, key, QStringLiteral("UploadAddress"),
                             QStringLiteral("ftp://upu:UploadAddressPw16@127.0.0.1:%1/in/").arg(nobody.port()));
  RegistryTools::WriteString(HKLM, key, QStringLiteral("UploadUserName"), QStringLiteral("uploader"));
  RegistryTools::WriteString(HKLM, key, QStringLiteral("UploadPassword"),
                             GeneralTools::ScrambleText(QStringLiteral("UploadPw17"), true));
  hidden << QStringLiteral("UploadAddressPw16") << QStringLiteral("UploadPw17");

  test::RecordingEvents events;
  SupportFileGenerator generator;
  generator.setEvents(&events);
  generator.ContactDetails().name = QStringLiteral("Sam Engineer");
  generator.ContactDetails().emailAddress = QStringLiteral("sam@example.org");
  generator.AddRegistryKey(HKLM, QStringLiteral("SOFTWARE\\Kestrune"));
  ASSERT_EQ(generator.Generate(true), SupportFileGenerator::kGenerated);
  QString reply;
  EXPECT_NE(generator.Upload(generator.UploadSource(), QStringLiteral("C-1"), QStringLiteral("Radio"), reply),
            SupportFileGenerator::kUploaded);
  expectHidden(QStringLiteral("the upload's events"), events.lines.join(QLatin1Char('\n')) + reply);
  // Over HTTP, to the streaming peer's page, which quotes the token it was sent: that of the address's user and
  // password, and that of the upload's log-on, which answers the page's challenge.
  hidden << CBase64().EncodeString(QStringLiteral("upu:UploadAddressPw16"), false)
         << CBase64().EncodeString(QStringLiteral("uploader:UploadPw17"), false);
  for (const QString& user : {QString(), QStringLiteral("uploader")}) {
    RegistryTools::WriteString(HKLM, key, QStringLiteral("UploadUserName"), user);
    EXPECT_EQ(generator.Upload(QStringLiteral("http://upu:UploadAddressPw16@127.0.0.1:%1/in/").arg(castPeer.port()),
                               QStringLiteral("C-1"), QStringLiteral("Radio"), reply),
              SupportFileGenerator::kUploadFailed);
    EXPECT_TRUE(reply.contains(QStringLiteral("<p>token ********"))) << reply.toStdString();
    expectHidden(QStringLiteral("the upload's reply"), events.lines.join(QLatin1Char('\n')) + reply);
  }

  // The secrets are stored (scrambled or as typed), as they must be for the outputs to use them.
  const QByteArray exported =
      supportfile::exportRegistryKey(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"));
  EXPECT_TRUE(exported.contains("(removed)@127.0.0.1")) << exported.toStdString();
  expectHidden(QStringLiteral("the registry export"), QString::fromLatin1(exported));
  const QStringList entries = test::zipEntries(generator.GeneratedFile());
  ASSERT_FALSE(entries.isEmpty()) << generator.GeneratedFile().toStdString();
  for (const QString& entry : entries)
    expectHidden(entry, QString::fromLatin1(test::zipEntry(generator.GeneratedFile(), entry)));
  expectHidden(QStringLiteral("the status texts"), shown.join(QLatin1Char('\n')));
  QStringList cells;
  for (const OutputGridRow& row : outputsgrid::rows(grid)) cells << row.status.text << row.information;
  EXPECT_EQ(cells.size(), 2 * 15);
  expectHidden(QStringLiteral("the outputs grid"), cells.join(QLatin1Char('\n')));
  QStringList reports;
  for (const auto& r : callback.reports) reports << r.text;
  expectHidden(QStringLiteral("the reported status texts"), reports.join(QLatin1Char('\n')));
  expectHidden(QStringLiteral("the debug log"), log.text());
  generator.Finish();
}

}  // namespace
}  // namespace kestrune
