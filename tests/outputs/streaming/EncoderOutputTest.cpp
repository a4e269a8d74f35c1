// The streaming-server output against real peers on 127.0.0.1: a fake SHOUTcast v1
// administration port that answers without HTTP, and Debian's icecast2 with a source on
// "/mystream"; the near-end "SAE" send, the password kept out of traces and status texts, and the
// texts of the server kinds.
#include <gtest/gtest.h>

#include <map>

#include "common/Secrets.h"
#include "outputs/shared/WebOutputTestSupport.h"
#include "outputs/shared/WebTestPeers.h"
#include "outputs/streaming/cEncoderOutput.h"
#include "platform/CodePage.h"
#include "platform/EventWait.h"
#include "service/OutputKinds.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Sends song updates from a cEncoderOutput to servers on this machine and checks both ends: the
// request the server recorded and the reports the output gave its callback. A test starts a
// server, builds an output for its port, triggers an update directly or through the service, and
// then waits, because the answer arrives after UpdateOutput has returned. The playing service
// supplies the item whose text is sent. Passwords are looked for in status texts, grid information
// and the debug log. The tests at the end need no server: they cover a URL that can't be opened
// and the texts of the kinds.
class EncoderOutputPeer : public ::testing::Test {
 protected:
  void SetUp() override { service = makePlayingService(); }
  std::unique_ptr<cEncoderOutput> makeOutput(qint32 type, int port, const QString& password) {
    auto out = std::make_unique<cEncoderOutput>();
    out->EncoderType = type;
    out->CastServerPort = port;
    out->CastServerPassword = password;
    // The output gets a plain pointer, so the callback has to live as long as the output may
    // report to it. A test can call StartOutput again with a callback of its own.
    out->StartOutput(&callback);
    return out;
  }
  std::unique_ptr<cKIVService> service;
  RecordingCallback callback;
};

TEST_F(EncoderOutputPeer, ShoutcastV1ReplyWithoutHttpCountsAsOK) {
  RecordingServer shoutcast;
  PeerOptions options;
  options.mode = QStringLiteral("shoutcast");
  ASSERT_TRUE(shoutcast.start(options)) << shoutcast.whyNot().toStdString();
  // Capturing starts before the first update, so that the line with the opened URL is in it.
  DebugCapture log;
  // Driven by the service, as the service window drives it.
  std::shared_ptr<cEncoderOutput> out =
      makeOutput(encodertype::SHOUTcast, shoutcast.port(), QStringLiteral("hush&hush"));
  service->AddEncoderOutput(out);
  // The "&" inside the password and the title goes as %26, or it would end the value early. The
  // accented letter goes as the single byte E9 and blanks go as %20.
  const QString update =
      QStringLiteral("/admin.cgi?pass=hush%26hush&mode=updinfo&song=Caf%E9%20Song%20by%20A%20%26%20B");
  service->UpdateOutputs(updatemode::NewInformation);
  ASSERT_TRUE(shoutcast.waitForTarget(update));
  const RecordedRequest r = shoutcast.requests().value(0);
  EXPECT_EQ(r.method, QStringLiteral("GET"));
  // This kind carries the password in the query, so there must be no logon header.
  EXPECT_TRUE(r.header(QStringLiteral("Authorization")).isNull());
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text, QStringLiteral("OK"));
  EXPECT_EQ(callback.reports[0].colour, statuscolour::White);
  EXPECT_EQ(out->LastSentText(), QStringLiteral("Caf\u00e9 Song by A & B"));

  // The item nears its end: "SAE" + CR LF as it stands, the unchanged-text test passed over, the
  // last sent text kept for the next update's comparison.
  out->OnlySendNewStrings = true;
  service->CurrentItemNearEnd();
  EXPECT_TRUE(shoutcast.waitForTarget(QStringLiteral("/admin.cgi?pass=hush%26hush&mode=updinfo&song=SAE%0D%0A")));
  ASSERT_TRUE(callback.waitForReports(2));
  EXPECT_EQ(callback.reports[1].text, QStringLiteral("OK"));
  EXPECT_EQ(out->LastSentText(), QStringLiteral("Caf\u00e9 Song by A & B"));
  // The near-end text has not replaced the song as the last sent text. The song therefore still
  // compares as unchanged, and false says that nothing was sent.
  EXPECT_FALSE(out->UpdateOutput(service.get(), updatemode::Periodic));

  const QString trace = log.text();
  EXPECT_TRUE(trace.contains(
      QStringLiteral("Opening http://127.0.0.1:%1/admin.cgi?pass=********&mode=updinfo").arg(shoutcast.port())));
  // The fragment is part of both the plain and the percent-encoded password, so one search rules
  // out either form.
  EXPECT_FALSE(trace.contains(QStringLiteral("hush")));
}

TEST_F(EncoderOutputPeer, PasswordsReachTheServerWhole) {
  // Each password holds characters with a meaning in a URL: "&" would end the value, "#" would
  // start the fragment, "+" can be read as a blank, and a literal "%20" would be decoded if its
  // percent sign were not encoded itself.
  for (const QString& password :
       {QStringLiteral("sh0utPw&x"), QStringLiteral("ab#cd"), QStringLiteral("a b+c=d%20?/")}) {
    SCOPED_TRACE(password.toStdString());
    RecordingServer shoutcast;
    PeerOptions options;
    options.mode = QStringLiteral("shoutcast");
    // The server knows the password it should get, so "OK" means that it arrived unchanged. A
    // wrong one has the connection closed on it, as the next test shows.
    options.password = password;
    ASSERT_TRUE(shoutcast.start(options)) << shoutcast.whyNot().toStdString();
    RecordingCallback reports;
    auto out = makeOutput(encodertype::SHOUTcast, shoutcast.port(), password);
    // Starting again puts this round's callback in place of the fixture's, so the report count
    // begins at zero. It is declared before the output and so outlives it.
    out->StartOutput(&reports);
    EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(reports.waitForReports(1));
    EXPECT_EQ(reports.reports[0].text, QStringLiteral("OK"));
    EXPECT_EQ(shoutcast.requests().size(), 1);
  }
}

// A server that takes the request and closes the connection without a word has not taken the
// song: that shows as an error, and the update is not sent again behind the output's back.
TEST_F(EncoderOutputPeer, RefusedUpdateIsOneRequestAndNoOK) {
  RecordingServer shoutcast;
  PeerOptions options;
  options.mode = QStringLiteral("shoutcast");
  options.password = QStringLiteral("right");
  ASSERT_TRUE(shoutcast.start(options)) << shoutcast.whyNot().toStdString();
  auto out = makeOutput(encodertype::SHOUTcast, shoutcast.port(), QStringLiteral("wrong"));
  // True says that the update went out, not that the server took it; the verdict comes with the
  // report.
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text,
            QStringLiteral("80072EFE:The connection with the server was terminated abnormally"));
  EXPECT_EQ(callback.reports[0].colour, statuscolour::Red);
  // Counted after the report has come, so a silent second attempt would show up here.
  EXPECT_EQ(shoutcast.requests().size(), 1);
  // The last sent text stays empty, so a later update has nothing to be held back by.
  EXPECT_EQ(out->LastSentText(), QString());
}

// The near-end "SAE" gives up an update still waiting for a slow server's answer: that update
// was never taken, so the next update sends it again although it is unchanged.
TEST_F(EncoderOutputPeer, UpdateGivenUpForTheNearEndTextGoesAgain) {
  RecordingServer slow;
  PeerOptions options;
  // The answer is held back long enough for the near-end text to go out while the first update is
  // still waiting.
  options.delay = 1.0;
  ASSERT_TRUE(slow.start(options)) << slow.whyNot().toStdString();
  std::shared_ptr<cEncoderOutput> out = makeOutput(encodertype::SHOUTcast, slow.port(), QStringLiteral("pw"));
  // Without this the last update would prove nothing. With it, the unchanged title goes again just
  // because the first one doesn't count as sent.
  out->OnlySendNewStrings = true;
  out->setSimpleTextFormat(QStringLiteral("Title"));
  service->AddEncoderOutput(out);
  const QString title = QStringLiteral("/admin.cgi?pass=pw&mode=updinfo&song=Title");
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(slow.waitForTarget(title));
  service->CurrentItemNearEnd();
  ASSERT_TRUE(slow.waitForTarget(QStringLiteral("/admin.cgi?pass=pw&mode=updinfo&song=SAE%0D%0A")));
  // The first report belongs to the near-end text; the update that was given up reports nothing of
  // its own before it.
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text, QStringLiteral("OK"));
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::Periodic));
  // The three requests are the title, the near-end text and the title again, which gives two for
  // the title.
  ASSERT_TRUE(slow.waitForRequests(3));
  EXPECT_EQ(slow.countTarget(title), 2);
}

// An error page that quotes the request shows the password in neither form.
TEST_F(EncoderOutputPeer, ErrorPageQuotingTheUrlShowsNoPassword) {
  RecordingServer peer;
  PeerOptions options;
  options.status = 404;
  options.contentType = QStringLiteral("text/html");
  options.body = QStringLiteral("No such page: ");
  // The page repeats the requested URL after the body text, which is how the password could come
  // back in a status text.
  options.echo = true;
  ASSERT_TRUE(peer.start(options)) << peer.whyNot().toStdString();
  DebugCapture log;
  const QString password = QStringLiteral("Sh0ut&Pw caf\u00e9");
  auto out = makeOutput(encodertype::SHOUTcast, peer.port(), password);
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  // An HTTP error gives two reports: the status first, then the one with the text of the server's
  // page, which is read at index 1.
  ASSERT_TRUE(callback.waitForReports(2));
  const QString page = callback.reports[1].text;
  EXPECT_TRUE(page.startsWith(QStringLiteral("HTTP Error 404: No such page: /admin.cgi?pass=********&mode=updinfo")))
      << page.toStdString();
  EXPECT_EQ(page.count(secrets::kMask), 2) << page.toStdString();  // as sent and decoded
  // The password's first five letters are the same in plain and encoded form, so this finds it
  // however the page quotes it.
  for (const auto& report : callback.reports) EXPECT_FALSE(report.text.contains(QStringLiteral("Sh0ut")));
  EXPECT_FALSE(log.text().contains(QStringLiteral("Sh0ut")));
}

// "user:password@host" as the server name: the server gets them as Basic (SHOUTcast; Icecast logs
// on as "source" with the source password), and no text shows them: not the debug log, not the
// grid's information, not a status text, not an error page that quotes the URL.
TEST_F(EncoderOutputPeer, CredentialsBeforeTheServerNameAreNeverShown) {
  // Both kinds are run because they log on differently: one takes the user from the server name,
  // the other ignores that user in favour of "source".
  for (const qint32 type : {encodertype::SHOUTcast, encodertype::Icecast2}) {
    SCOPED_TRACE(type);
    RecordingServer peer;
    PeerOptions options;
    options.status = 404;
    options.echo = true;
    ASSERT_TRUE(peer.start(options)) << peer.whyNot().toStdString();
    DebugCapture log;
    RecordingCallback reports;
    auto out = makeOutput(type, peer.port(), QStringLiteral("cast-pw-3"));
    out->StartOutput(&reports);
    // The "%40" is an encoded "@" inside the password and must not be taken for the end of the
    // credentials. Decoded, the password is "spw@x", as the expected header has it.
    out->CastServerName = QStringLiteral("su:spw%40x@127.0.0.1");
    // Just the start is compared, because Icecast adds its mount point after the port.
    EXPECT_TRUE(out->GetInformationString().startsWith(QStringLiteral("(127.0.0.1:%1").arg(peer.port())))
        << out->GetInformationString().toStdString();
    EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(reports.waitForReports(2));
    EXPECT_TRUE(reports.reports[1].text.startsWith(QStringLiteral("HTTP Error 404: /admin")))
        << reports.reports[1].text.toStdString();
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_EQ(
        peer.requests().value(0).header(QStringLiteral("Authorization")),
        QStringLiteral("Basic ") +
            QString::fromLatin1(
                (type == encodertype::SHOUTcast ? QByteArray("su:spw@x") : QByteArray("source:cast-pw-3")).toBase64()));
    // The log has to show the opened URL with the bare address, so the credentials are cut out
    // before it is written.
    EXPECT_TRUE(log.text().contains(QStringLiteral("Opening http://127.0.0.1:%1/admin").arg(peer.port())));
    // The three fragments cover the password before the address, the user name with its colon, and
    // the middle of the server password, across each text a user or a log reader can see.
    for (const QString& shown :
         {log.text(), out->GetInformationString(), reports.reports[0].text, reports.reports[1].text}) {
      EXPECT_FALSE(shown.contains(QStringLiteral("spw"))) << shown.toStdString();
      EXPECT_FALSE(shown.contains(QStringLiteral("su:"))) << shown.toStdString();
      EXPECT_FALSE(shown.contains(QStringLiteral("-pw-"))) << shown.toStdString();
    }
  }
}

// The same against Debian's icecast2: the title changes, and nothing shows the user or password.
TEST_F(EncoderOutputPeer, IcecastWithCredentialsBeforeTheServerName) {
  IcecastServer icecast;
  const QString password = QStringLiteral("source-pw-8");
  // A machine where icecast2 can't be started skips the test instead of failing it.
  if (!icecast.start(password)) GTEST_SKIP() << icecast.whyNot().toStdString();
  DebugCapture log;
  auto out = makeOutput(encodertype::Icecast2, icecast.port(), password);
  out->CastServerName = QStringLiteral("su:spw@127.0.0.1");
  // Compared whole this time: address, port and default mount point, with nothing left of the part
  // before the "@".
  EXPECT_EQ(out->GetInformationString(), QStringLiteral("(127.0.0.1:%1/mystream)").arg(icecast.port()));
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text, QStringLiteral("OK"));
  // The title is asked of the server itself, since "OK" alone shows no more than that the request
  // was answered well.
  EXPECT_TRUE(icecast.waitForTitle(QStringLiteral("Caf\u00e9 Song by A & B"))) << icecast.title().toStdString();
  EXPECT_TRUE(log.text().contains(QStringLiteral("Opening http://127.0.0.1:%1/admin/metadata").arg(icecast.port())));
  EXPECT_FALSE(log.text().contains(QStringLiteral("spw")));
  EXPECT_FALSE(log.text().contains(QStringLiteral("-pw-")));
}

// An IPv6 address as the server name, with or without its brackets.
TEST_F(EncoderOutputPeer, IPv6AddressAsTheServerName) {
  RecordingServer peer;
  PeerOptions options;
  options.mode = QStringLiteral("shoutcast");
  options.host = QStringLiteral("::1");
  ASSERT_TRUE(peer.start(options)) << peer.whyNot().toStdString();
  auto out = makeOutput(encodertype::SHOUTcast, peer.port(), QStringLiteral("pw"));
  int sent = 0;
  // The bare form has colons of its own, which must not be read as the start of a port. Both forms
  // have to lead to the same server.
  for (const char* name : {"::1", "[::1]"}) {
    SCOPED_TRACE(name);
    out->CastServerName = QLatin1String(name);
    // One callback serves both rounds, so each round waits for one report more than there were
    // before it.
    const int before = int(callback.reports.size());
    ASSERT_TRUE(out->UpdateOutput(service.get(), updatemode::Forced));
    ASSERT_TRUE(callback.waitForReports(before + 1));
    EXPECT_EQ(callback.reports.last().text, QStringLiteral("OK"));
    // The server's count runs on as well: one request after the first name, two after the second.
    ASSERT_TRUE(peer.waitForRequests(++sent));
    EXPECT_TRUE(peer.requests().last().target.startsWith(QStringLiteral("/admin.cgi?pass=pw&mode=updinfo&song=")));
  }
}

TEST_F(EncoderOutputPeer, TheSameReplyIsAnErrorForIcecast) {
  RecordingServer notHttp;
  PeerOptions options;
  options.mode = QStringLiteral("shoutcast");
  ASSERT_TRUE(notHttp.start(options)) << notHttp.whyNot().toStdString();
  // The server is set up as in the first test and just the output's kind differs, so the verdict
  // on an answer without HTTP depends on the kind.
  auto out = makeOutput(encodertype::Icecast2, notHttp.port(), QStringLiteral("src"));
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  // Here the password stays out of the URL and goes into the logon header. The character set is
  // named at the end so that the server can read the byte E9.
  ASSERT_TRUE(notHttp.waitForTarget(QStringLiteral(
      "/admin/metadata?mount=/mystream&mode=updinfo&song=Caf%E9%20Song%20by%20A%20%26%20B&charset=windows-1252")));
  const RecordedRequest r = notHttp.requests().value(0);
  EXPECT_EQ(r.header(QStringLiteral("Authorization")),
            QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("source:src").toBase64()));
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text,
            QStringLiteral("80072F78:The server returned an invalid or unrecognized response"));
  EXPECT_EQ(callback.reports[0].colour, statuscolour::Red);
  // Not taken by the server: the next update sends it again.
  EXPECT_EQ(out->LastSentText(), QString());
}

// A SHOUTcast v1 server that writes an "ICY 200 OK" line of its own is no HTTP server either:
// taken by the SHOUTcast output, an error for Icecast.
TEST_F(EncoderOutputPeer, IcyStatusLineReadsAsTheServersOwnFormat) {
  RecordingServer icy;
  PeerOptions options;
  options.mode = QStringLiteral("shoutcast");
  options.icy = true;
  ASSERT_TRUE(icy.start(options)) << icy.whyNot().toStdString();
  // Both kinds talk to one server that gives the same answer, so the different reports come from
  // the outputs.
  for (const qint32 type : {encodertype::SHOUTcast, encodertype::Icecast2}) {
    SCOPED_TRACE(type);
    RecordingCallback reports;
    auto out = makeOutput(type, icy.port(), QStringLiteral("pw"));
    out->StartOutput(&reports);
    EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(reports.waitForReports(1));
    EXPECT_EQ(reports.reports[0].text, type == encodertype::SHOUTcast
                                           ? QStringLiteral("OK")
                                           : QStringLiteral("80072F78:The server returned an invalid or "
                                                            "unrecognized response"));
  }
  // One request for each kind: the answer that Icecast's output rejects is not asked for a second
  // time.
  EXPECT_EQ(icy.requests().size(), 2);
}

// A mount point holding characters that mean something in a query reaches the server whole.
TEST_F(EncoderOutputPeer, IcecastMountIsEncodedWhole) {
  RecordingServer peer;
  ASSERT_TRUE(peer.start()) << peer.whyNot().toStdString();
  auto out = makeOutput(encodertype::Icecast2, peer.port(), QStringLiteral("src"));
  out->CastMountPoint = QStringLiteral("/live&loud#1 +2");
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(peer.waitForRequests(1));
  const QString target = peer.requests().value(0).target;
  // In the value "&" becomes %26, "#" becomes %23, the blank %20 and "+" %2B, while the slash
  // stays. Left alone, the "&" would cut the mount point short and the "#" would drop the rest of
  // the query.
  EXPECT_TRUE(target.startsWith(QStringLiteral("/admin/metadata?mount=/live%26loud%231%20%2B2&mode=updinfo&song=")))
      << target.toStdString();
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text, QStringLiteral("OK"));
}

TEST_F(EncoderOutputPeer, IcecastShowsTheNewTitle) {
  IcecastServer icecast;
  const QString password = QStringLiteral("source-pw-7");
  if (!icecast.start(password)) GTEST_SKIP() << icecast.whyNot().toStdString();
  DebugCapture log;
  auto out = makeOutput(encodertype::Icecast2, icecast.port(), password);
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text, QStringLiteral("OK"));
  EXPECT_TRUE(icecast.waitForTitle(QStringLiteral("Caf\u00e9 Song by A & B"))) << icecast.title().toStdString();

  // A wrong source password: refused, with the server's page, and the password never shown.
  out->CastServerPassword = QStringLiteral("wrong-pw-9");
  // A different text, so that a title change in spite of the refusal would be noticed below.
  out->setSimpleTextFormat(QStringLiteral("other"));
  const int before = int(callback.reports.size());
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  // The refusal adds two reports to those already there: the bare status at before and the one
  // with the server's page at before + 1.
  ASSERT_TRUE(callback.waitForReports(before + 2));
  EXPECT_EQ(callback.reports[before].text, QStringLiteral("HTTP Error 401"));
  EXPECT_TRUE(callback.reports[before + 1].text.startsWith(QStringLiteral("HTTP Error 401: ")));
  EXPECT_EQ(callback.reports[before + 1].colour, statuscolour::Red);
  // The server still shows the song from the accepted update.
  EXPECT_EQ(icecast.title(), QStringLiteral("Caf\u00e9 Song by A & B"));
  for (const auto& report : callback.reports) EXPECT_FALSE(report.text.contains(QStringLiteral("-pw-")));
  EXPECT_FALSE(log.text().contains(QStringLiteral("-pw-")));
}

// Icecast is told the character set of the song; a title holds what the code page holds, and a
// character that Windows-1252 has no byte for goes as "?".
TEST_F(EncoderOutputPeer, IcecastTitlesKeepTheirCharacters) {
  // The code page is state shared by the whole process. Tying it to a scope restores it after each
  // case, even when an assertion leaves the test early.
  struct CodePage {
    explicit CodePage(int cp) { codepage::setCurrent(cp); }
    ~CodePage() { codepage::reload(); }
  };
  struct Case {
    const char* mountCharset;  // "": Icecast's default, Latin-1
    int codePage;
    QString title;
    QString shown;
  } cases[] = {
      {"", 65001, QStringLiteral("Caf\u00e9"), QStringLiteral("Caf\u00e9")},
      {"", 1252, QStringLiteral("Caf\u00e9 \u00bd"), QStringLiteral("Caf\u00e9 \u00bd")},
      {"UTF-8", 65001, QStringLiteral("Caf\u00e9"), QStringLiteral("Caf\u00e9")},
      {"UTF-8", 65001, QStringLiteral("\u0141\u00f3d\u017a"), QStringLiteral("\u0141\u00f3d\u017a")},
      {"UTF-8", 65001, QStringLiteral("\u6771\u4eac \u2019"), QStringLiteral("\u6771\u4eac \u2019")},
      {"UTF-8", 1252, QStringLiteral("Caf\u00e9 au lait"), QStringLiteral("Caf\u00e9 au lait")},
      {"UTF-8", 1252, QStringLiteral("Don\u2019t \u20ac"), QStringLiteral("Don\u2019t \u20ac")},
      {"UTF-8", 1252, QStringLiteral("\u0141\u00f3d\u017a"), QStringLiteral("?\u00f3d?")},
      {"UTF-8", 1252, QStringLiteral("\u6771\u4eac"), QStringLiteral("??")},
  };
  const QString password = QStringLiteral("source-pw-5");
  // Keyed by the mount's character set, so the nine cases share two servers instead of starting
  // one each.
  std::map<QString, std::unique_ptr<IcecastServer>> servers;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString() + " in " + std::to_string(c.codePage));
    // Looking up a new key creates an empty pointer, which is the sign below that this server has
    // yet to be started.
    auto& icecast = servers[QLatin1String(c.mountCharset)];
    if (!icecast) {
      icecast = std::make_unique<IcecastServer>();
      if (!icecast->start(password, QStringLiteral("/mystream"), QLatin1String(c.mountCharset)))
        GTEST_SKIP() << icecast->whyNot().toStdString();
    }
    // Set before the output is built and sends, and held until the case has been checked.
    CodePage cp(c.codePage);
    RecordingCallback reports;
    auto out = makeOutput(encodertype::Icecast2, icecast->port(), password);
    out->StartOutput(&reports);
    out->setSimpleTextFormat(c.title);
    EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::Forced));
    ASSERT_TRUE(reports.waitForReports(1));
    EXPECT_EQ(reports.reports[0].text, QStringLiteral("OK"));
    EXPECT_TRUE(icecast->waitForTitle(c.shown)) << icecast->title().toStdString();
  }
}

TEST(EncoderOutput, OpenFailureQuotesTheUrlWithThePasswordMasked) {
  auto service = makePlayingService();
  cEncoderOutput out;
  // The blanks make the URL invalid, so opening it fails on the spot and no server is involved.
  out.CastServerName = QStringLiteral("no such host");
  out.CastServerPassword = QStringLiteral("letmein");
  out.setSimpleTextFormat(QStringLiteral("x"));
  // An output may run without a callback; its status can still be read with GetStatusString.
  out.StartOutput(nullptr);
  // False, unlike an update that a server refuses later, because no request could be started.
  EXPECT_FALSE(out.UpdateOutput(service.get(), updatemode::NewInformation));
  qint32 colour = 0;
  // The quoted URL shows the defaults at work, port 8000 and the SHOUTcast path, and has the mask
  // where the password would stand.
  EXPECT_EQ(out.GetStatusString(colour),
            QStringLiteral("Error opening URL 'http://no such host:8000/admin.cgi?pass=********&mode=updinfo&song=x', "
                           "error: The URL is invalid"));
  EXPECT_EQ(colour, statuscolour::Red);
}

TEST(EncoderOutput, KindsAndTheirTexts) {
  // Fresh outputs supply the address, port and mount point from their defaults. Type 0 is no known
  // kind: it has a general name and no information, and starting it gives an error status instead
  // of "OK".
  struct Case {
    qint32 type;
    const char* shortName;
    const char* information;
    qint32 statusAfterStart;
    const char* statusText;
    qint32 colour;
  } cases[] = {
      {encodertype::SHOUTcast, "SHOUTcast", "(127.0.0.1:8000)", outputstatus::OK, "OK", statuscolour::White},
      {encodertype::Icecast2, "Icecast2", "(127.0.0.1:8000/mystream)", outputstatus::OK, "OK", statuscolour::White},
      {0, "Encoder", "", outputstatus::Error, "Invalid Encoder Type", statuscolour::Red},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    cEncoderOutput out;
    out.EncoderType = c.type;
    EXPECT_EQ(out.outputType(), outputtype::Encoder);
    EXPECT_EQ(out.GetShortTypeDescription(), QLatin1String(c.shortName));
    EXPECT_EQ(out.GetInformationString(), QLatin1String(c.information));
    out.StartOutput(nullptr);
    EXPECT_EQ(out.Status(), c.statusAfterStart);
    qint32 colour = 0;
    EXPECT_EQ(out.GetStatusString(colour), QLatin1String(c.statusText));
    EXPECT_EQ(colour, c.colour);
    // A server name of blanks counts as none, and the information is then empty for each kind.
    out.CastServerName = QStringLiteral("  ");
    EXPECT_EQ(out.GetInformationString(), QString());
  }
  // A new output's kind and template, and the add flow's reset.
  cEncoderOutput out;
  // A new output is off until StartOutput is called.
  EXPECT_EQ(out.Status(), outputstatus::Off);
  out.setSimpleTextFormat(QStringLiteral("x"));
  // For a known kind the reset puts the default template back in place of "x".
  out.setEncoderType(encodertype::Icecast2);
  out.ResetSimpleText();
  EXPECT_EQ(out.SimpleTextFormat(), cEncoderOutput::DefaultSimpleTextFormat());
  out.setSimpleTextFormat(QStringLiteral("x"));
  // For an unknown kind the reset does nothing, so the "x" set just before must still be there.
  out.setEncoderType(7);
  out.ResetSimpleText();
  EXPECT_EQ(out.SimpleTextFormat(), QStringLiteral("x"));
}

}  // namespace
