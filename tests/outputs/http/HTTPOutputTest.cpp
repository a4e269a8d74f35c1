// The HTTP output against a real recording HTTP(S) server on 127.0.0.1: how requests are built,
// the "####" pieces and their pause, the send rules, the status texts of the answers and of
// failures, a failed send tried again on the next update, redirects and credentials, and
// answers too large or too slow to be kept.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

#include "common/DebugLog.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/shared/WebOutputTestSupport.h"
#include "outputs/shared/WebTestPeers.h"
#include "outputs/shared/cHttpRequest.h"
#include "platform/EventWait.h"
#include "platform/ProcessMemory.h"
#include "service/OutputKinds.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// No cart: neither a link nor a picture.
const QString kDefaultQuery = QStringLiteral("?a=A+%26+B&t=Caf%E9+Song&l=&p=");

class HTTPOutputPeer : public ::testing::Test {
 protected:
  void SetUp() override { service = makePlayingService(); }

  bool startServer(const PeerOptions& options = {}) {
    if (!server.start(options)) {
      ADD_FAILURE() << server.whyNot().toStdString();
      return false;
    }
    return true;
  }
  std::shared_ptr<cHTTPOutput> makeOutput() {
    auto out = std::make_shared<cHTTPOutput>();
    out->ServerPort = server.port();
    out->StartOutput(&callback);
    return out;
  }
  // Updates and waits until the server has `expected` requests in all.
  bool updateAndWait(cHTTPOutput& out, int expected, qint32 mode = updatemode::NewInformation) {
    const bool sent = out.UpdateOutput(service.get(), mode);
    EXPECT_TRUE(server.waitForRequests(expected)) << "requests: " << server.requests().size();
    return sent;
  }

  // Starts `out` with `reports` towards the path "/moved" of the server on `port`.
  static void startTowardsMoved(cHTTPOutput& out, int port, RecordingCallback& reports) {
    out.ServerPort = port;
    out.URL = QStringLiteral("/moved");
    out.StartOutput(&reports);
  }
  static void logOnAsStudio(cHTTPOutput& out) {
    out.UseAuthentication = true;
    out.UserName = QStringLiteral("studio");
    out.Password = QStringLiteral("s3cret");
  }

  std::unique_ptr<cKIVService> service;
  RecordingServer server;
  RecordingCallback callback;
};

TEST_F(HTTPOutputPeer, RequestsAsConfigured) {
  ASSERT_TRUE(startServer());
  const QString form = QStringLiteral("application/x-www-form-urlencoded");
  struct Case {
    const char* name;
    qint32 requestType;
    const char* url;
    bool textOnUrl;
    const char* method;
    QString target;
    QString body;
    QString contentType;
  } cases[] = {
      {"defaults", 0, "/", false, "GET", QStringLiteral("/") + kDefaultQuery, {}, {}},
      {"path without slash", 0, "now.php", false, "GET", QStringLiteral("/now.php") + kDefaultQuery, {}, {}},
      {"path with slash", 0, "/now.php", false, "GET", QStringLiteral("/now.php") + kDefaultQuery, {}, {}},
      {"post body", 1, "/in", false, "POST", QStringLiteral("/in"), kDefaultQuery, form},
      {"post on url", 1, "/in", true, "POST", QStringLiteral("/in") + kDefaultQuery, {}, form},
  };
  int count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = makeOutput();
    out->HTTPRequestType = c.requestType;
    out->URL = QString::fromLatin1(c.url);
    out->SendDataAsURLForPost = c.textOnUrl;
    EXPECT_TRUE(updateAndWait(*out, ++count));
    const RecordedRequest r = server.requests().value(count - 1);
    EXPECT_EQ(r.method, QLatin1String(c.method));
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(QString::fromLatin1(r.body), c.body);
    EXPECT_EQ(r.header(QStringLiteral("Content-Type")), c.contentType);
    EXPECT_TRUE(r.header(QStringLiteral("Authorization")).isNull());
    ASSERT_TRUE(waitUntil([&] { return out->Status() == outputstatus::OK && out->StatusText() == "OK"; }, 10000) ==
                WaitResult::Done);
  }
}

TEST_F(HTTPOutputPeer, LongCredentialsGoOnOneHeaderLineAndStayOutOfTheLog) {
  ASSERT_TRUE(startServer());
  DebugCapture log;
  auto out = makeOutput();
  out->UseAuthentication = true;
  out->UserName = QStringLiteral("studio-two-engineering-account");
  out->Password = QStringLiteral("correct-horse-battery-staple-2024");
  ASSERT_GT((out->UserName + ":" + out->Password).size(), 57);
  updateAndWait(*out, 1);
  const RecordedRequest r = server.requests().value(0);
  EXPECT_EQ(r.headerCount(QStringLiteral("Authorization")), 1);
  EXPECT_EQ(
      r.header(QStringLiteral("Authorization")),
      QStringLiteral("Basic ") + QString::fromLatin1((out->UserName + ":" + out->Password).toLatin1().toBase64()));
  ASSERT_TRUE(callback.waitForReports(1));
  const QString trace = log.text();
  EXPECT_TRUE(trace.contains(QStringLiteral("Setting Credentials username=studio-two-engineering-account")));
  EXPECT_FALSE(trace.contains(out->Password));
}

TEST_F(HTTPOutputPeer, PiecesGoHalfASecondApartAndAreComparedOneByOne) {
  ASSERT_TRUE(startServer());
  auto out = makeOutput();
  out->OnlySendNewStrings = true;
  out->setSimpleTextFormat(QStringLiteral("####?p=A####?p=B"));
  // The second piece cannot reach the server before half a second after the update began, however
  // late a busy server notes the first one (the two clocks are the same wall clock).
  const double began = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  EXPECT_TRUE(updateAndWait(*out, 2));
  auto r = server.requests();
  EXPECT_EQ(r[0].target, QStringLiteral("/?p=A"));
  EXPECT_EQ(r[1].target, QStringLiteral("/?p=B"));
  EXPECT_GE(r[1].time - began, 0.49);
  EXPECT_EQ(out->LastSentText(), QStringLiteral("?p=B"));

  // Each piece is compared with the one sent just before it, so both go again.
  EXPECT_TRUE(updateAndWait(*out, 4, updatemode::Periodic));

  out->setSimpleTextFormat(QStringLiteral("?p=C####?p=c"));
  EXPECT_TRUE(updateAndWait(*out, 5, updatemode::Periodic));
  EXPECT_FALSE(out->UpdateOutput(service.get(), updatemode::Periodic));
  EXPECT_TRUE(updateAndWait(*out, 7, updatemode::Forced));
  r = server.requests();
  EXPECT_EQ(r[4].target, QStringLiteral("/?p=C"));
  EXPECT_EQ(r[5].target, QStringLiteral("/?p=C"));
  EXPECT_EQ(r[6].target, QStringLiteral("/?p=c"));
}

TEST_F(HTTPOutputPeer, EmptyAndUnchangedTexts) {
  ASSERT_TRUE(startServer());
  struct Case {
    const char* name;
    const char* templ;
    const char* append;
    bool sendEmpty;
    bool onlyNew;
    qint32 mode;
    const char* target;  // nullptr: nothing is sent
  } cases[] = {
      {"empty, not sent", "", "", false, false, 1, nullptr},
      {"empty gets no append characters", "", "{21}", false, false, 1, nullptr},
      {"empty with append characters", "", "{21}", true, false, 1, "/!"},
      {"empty sent", "", "", true, false, 1, "/"},
      {"empty equals the start's last text, periodic", "", "", true, true, 0, nullptr},
      {"empty equals the start's last text, new information", "", "", true, true, 1, nullptr},
      {"empty equals the start's last text, forced", "", "", true, true, 2, "/"},
      {"text with append characters", "?t=x", "{26}y=1", false, false, 1, "/?t=x&y=1"},
  };
  int count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = makeOutput();
    out->setSimpleTextFormat(QString::fromLatin1(c.templ));
    out->AppendCharsFormat = QString::fromLatin1(c.append);
    out->SendEmptyStrings = c.sendEmpty;
    out->OnlySendNewStrings = c.onlyNew;
    EXPECT_EQ(out->UpdateOutput(service.get(), c.mode), c.target != nullptr);
    if (c.target) {
      ASSERT_TRUE(server.waitForRequests(++count));
      EXPECT_EQ(server.requests().value(count - 1).target, QLatin1String(c.target));
    }
  }
  // The same text in another letter case is not new.
  auto out = makeOutput();
  out->OnlySendNewStrings = true;
  out->setSimpleTextFormat(QStringLiteral("?t=abc"));
  EXPECT_TRUE(updateAndWait(*out, ++count));
  out->setSimpleTextFormat(QStringLiteral("?t=ABC"));
  EXPECT_TRUE(callback.waitForReports(1));
  EXPECT_FALSE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  EXPECT_EQ(server.requests().size(), count);
}

TEST_F(HTTPOutputPeer, AnswersSetTheStatus) {
  struct Case {
    int status;
    const char* contentType;
    const char* body;
    bool chunked;
    QStringList reports;
    qint32 colour;
  } cases[] = {
      {201, "application/json", "{}", false, {"OK - received as application/json"}, statuscolour::White},
      {200, "TEXT/HTML", "<p>fine</p>", false, {"OK"}, statuscolour::White},
      {404, "text/html", "no such page", false, {"HTTP Error 404", "HTTP Error 404: no such page"}, statuscolour::Red},
      {500, "text/plain", "in pieces", true, {"HTTP Error 500", "HTTP Error 500: in pieces"}, statuscolour::Red},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    RecordingServer peer;
    PeerOptions options;
    options.status = c.status;
    options.contentType = QLatin1String(c.contentType);
    options.body = QLatin1String(c.body);
    options.chunked = c.chunked;
    ASSERT_TRUE(peer.start(options)) << peer.whyNot().toStdString();
    RecordingCallback reports;
    cHTTPOutput out;
    out.ServerPort = peer.port();
    out.StartOutput(&reports);
    EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::NewInformation));
    EXPECT_EQ(out.Status(), outputstatus::Connecting);
    ASSERT_TRUE(reports.waitForReports(int(c.reports.size())));
    pumpEvents(100);
    ASSERT_EQ(reports.reports.size(), c.reports.size());
    for (int i = 0; i < c.reports.size(); ++i) {
      EXPECT_EQ(reports.reports[i].text, c.reports[i]);
      EXPECT_EQ(reports.reports[i].colour, c.colour);
    }
  }
}

TEST_F(HTTPOutputPeer, HttpsKeepsTheStandardCertificateChecks) {
  PeerOptions options;
  options.https = true;
  ASSERT_TRUE(startServer(options));
  {
    auto out = makeOutput();
    out->ServerType = 1;
    EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(callback.waitForReports(1));
    EXPECT_EQ(callback.reports[0].text, QStringLiteral("80072F0D:The certificate authority is invalid or incorrect"));
    EXPECT_EQ(callback.reports[0].colour, statuscolour::Red);
  }
  // Trusted, the same server is reached over HTTPS.
  cHttpRequest::setTrustedCertificates(server.certificate());
  auto out = makeOutput();
  out->ServerType = 1;
  out->UpdateOutput(service.get(), updatemode::NewInformation);
  const bool answered = callback.waitForReports(2);
  cHttpRequest::setTrustedCertificates({});
  ASSERT_TRUE(answered);
  EXPECT_EQ(callback.reports[1].text, QStringLiteral("OK"));
  EXPECT_EQ(server.requests().value(0).target, QStringLiteral("/") + kDefaultQuery);
}

// The system's checks against the usual faults of a server's certificate, with the test's own
// authority trusted: each is refused with the number of its cause, the good one goes through.
TEST_F(HTTPOutputPeer, CertificatesThatFailTheChecksAreRefused) {
  QTemporaryDir certificates;
  QProcess maker;
  maker.start(QStringLiteral("/usr/bin/python3"),
              {sourceDir() + QStringLiteral("/tests/outputs/shared/make_certificates.py"), certificates.path()});
  if (!maker.waitForFinished(30000) || !maker.readAllStandardOutput().startsWith("READY"))
    GTEST_SKIP() << "no certificates (python3-cryptography): " << maker.readAllStandardError().toStdString();
  QFile ca(certificates.filePath(QStringLiteral("ca.pem")));
  ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
  cHttpRequest::setTrustedCertificates(ca.readAll());
  const struct Case {
    const char* kind;
    const char* status;
  } cases[] = {
      {"good", "OK"},
      {"expired", "80072F05:The date in the certificate is invalid or has expired"},
      {"not-yet-valid", "80072F05:The date in the certificate is invalid or has expired"},
      {"other-host", "80072F06:The host name in the certificate is invalid or does not match"},
      {"self-signed", "80072F0D:The certificate authority is invalid or incorrect"},
      {"unknown-issuer", "80072F0D:The certificate authority is invalid or incorrect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RecordingServer peer;
    PeerOptions options;
    options.https = true;
    options.certificateFile = certificates.filePath(QLatin1String(c.kind) + QStringLiteral(".pem"));
    options.keyFile = certificates.filePath(QLatin1String(c.kind) + QStringLiteral(".key"));
    ASSERT_TRUE(peer.start(options)) << peer.whyNot().toStdString();
    RecordingCallback reports;
    cHTTPOutput out;
    out.ServerType = 1;
    out.ServerPort = peer.port();
    out.StartOutput(&reports);
    EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(reports.waitForReports(1));
    EXPECT_EQ(reports.reports[0].text, QLatin1String(c.status));
    EXPECT_EQ(peer.requests().size(), c.status == std::string("OK") ? 1 : 0);
  }
  cHttpRequest::setTrustedCertificates({});
}

TEST_F(HTTPOutputPeer, FailedSendIsTriedAgainOnTheNextPeriodicUpdate) {
  ASSERT_TRUE(startServer());
  auto out = makeOutput();
  out->OnlySendNewStrings = true;
  server.stop();
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text, QStringLiteral("80072EFD:A connection with the server could not be established"));
  EXPECT_EQ(callback.reports[0].colour, statuscolour::Red);
  EXPECT_EQ(out->LastSentText(), QString());

  ASSERT_TRUE(server.restart()) << server.whyNot().toStdString();
  out->ServerPort = server.port();
  EXPECT_TRUE(updateAndWait(*out, 1, updatemode::Periodic));
  ASSERT_TRUE(callback.waitForReports(2));
  EXPECT_EQ(callback.reports[1].text, QStringLiteral("OK"));
  // Delivered now: unchanged, it is skipped.
  EXPECT_FALSE(out->UpdateOutput(service.get(), updatemode::Periodic));

  // An HTTP error is no delivery either.
  RecordingServer failing;
  PeerOptions options;
  options.status = 500;
  ASSERT_TRUE(failing.start(options)) << failing.whyNot().toStdString();
  out->ServerPort = failing.port();
  out->setSimpleTextFormat(QStringLiteral("?t=next"));
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(4));
  EXPECT_EQ(callback.reports[2].text, QStringLiteral("HTTP Error 500"));
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::Periodic));
  EXPECT_TRUE(failing.waitForRequests(2));
}

TEST_F(HTTPOutputPeer, NewSendAbortsTheRunningRequestWithoutItsAnswer) {
  PeerOptions options;
  options.delay = 1.0;
  ASSERT_TRUE(startServer(options));
  auto out = makeOutput();
  EXPECT_TRUE(out->SendHTTPRequest(QStringLiteral("?p=first")));
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_TRUE(out->SendHTTPRequest(QStringLiteral("?p=second")));
  ASSERT_TRUE(server.waitForRequests(2));
  ASSERT_TRUE(callback.waitForReports(1));
  pumpEvents(1500);
  EXPECT_EQ(callback.reports.size(), 1);
  EXPECT_EQ(out->StatusText(), QStringLiteral("OK"));
}

// A followed redirect is no error: the status is the final answer's.
TEST_F(HTTPOutputPeer, RedirectsEndInTheFinalAnswer) {
  struct Case {
    int redirect;
    qint32 requestType;
    const char* finalMethod;
    bool keepsBody;
  } cases[] = {
      {301, 0, "GET", false}, {302, 0, "GET", false}, {307, 0, "GET", false}, {308, 0, "GET", false},
      {303, 1, "GET", false}, {302, 1, "GET", false}, {307, 1, "POST", true}, {308, 1, "POST", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.redirect) + (c.requestType ? " POST" : " GET"));
    RecordingServer peer;
    PeerOptions options;
    options.redirectStatus = c.redirect;
    options.location = QStringLiteral("/final");
    ASSERT_TRUE(peer.start(options)) << peer.whyNot().toStdString();
    RecordingCallback reports;
    cHTTPOutput out;
    out.HTTPRequestType = c.requestType;
    startTowardsMoved(out, peer.port(), reports);
    EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(reports.waitForReports(1));
    EXPECT_EQ(reports.reports[0].text, QStringLiteral("OK"));
    EXPECT_EQ(reports.reports[0].colour, statuscolour::White);
    const auto r = peer.requests();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1].target, QStringLiteral("/final"));
    EXPECT_EQ(r[1].method, QLatin1String(c.finalMethod));
    EXPECT_EQ(r[1].body, c.keepsBody ? r[0].body : QByteArray());
  }
  // A redirect that leads back to itself ends after ten.
  RecordingServer loop;
  PeerOptions options;
  options.location = QStringLiteral("/moved/again");
  ASSERT_TRUE(loop.start(options)) << loop.whyNot().toStdString();
  RecordingCallback reports;
  cHTTPOutput out;
  startTowardsMoved(out, loop.port(), reports);
  EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(reports.waitForReports(1));
  EXPECT_EQ(reports.reports[0].text, QStringLiteral("80072F7C:The redirection failed because either the scheme "
                                                    "changed or all attempts made to redirect failed"));
  EXPECT_EQ(loop.requests().size(), 11);
}

// Credentials belong to the scheme, server and port they were set for.
TEST_F(HTTPOutputPeer, CredentialsDoNotFollowARedirectToAnotherServer) {
  RecordingServer other;
  ASSERT_TRUE(other.start()) << other.whyNot().toStdString();
  for (const bool sameServer : {false, true}) {
    SCOPED_TRACE(sameServer ? "same server" : "another port");
    RecordingServer first;
    PeerOptions options;
    options.location =
        sameServer ? QStringLiteral("/final") : QStringLiteral("http://127.0.0.1:%1/final").arg(other.port());
    ASSERT_TRUE(first.start(options)) << first.whyNot().toStdString();
    RecordingCallback reports;
    cHTTPOutput out;
    logOnAsStudio(out);
    startTowardsMoved(out, first.port(), reports);
    EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(reports.waitForReports(1));
    EXPECT_EQ(reports.reports[0].text, QStringLiteral("OK"));
    const QString basic = QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("studio:s3cret").toBase64());
    EXPECT_EQ(first.requests().value(0).header(QStringLiteral("Authorization")), basic);
    const RecordedRequest last = sameServer ? first.requests().value(1) : other.requests().value(0);
    EXPECT_EQ(last.target, QStringLiteral("/final"));
    EXPECT_EQ(last.header(QStringLiteral("Authorization")), sameServer ? basic : QString());
  }
  EXPECT_EQ(other.requests().size(), 1);
}

TEST_F(HTTPOutputPeer, DigestChallengeIsAnswered) {
  for (const char* algorithm : {"MD5", "SHA-256"}) {
    SCOPED_TRACE(algorithm);
    RecordingServer peer;
    PeerOptions options;
    options.digest = QStringLiteral("studio:s3cret");
    options.digestAlgorithm = QLatin1String(algorithm);
    ASSERT_TRUE(peer.start(options)) << peer.whyNot().toStdString();
    RecordingCallback reports;
    cHTTPOutput out;
    out.ServerPort = peer.port();
    logOnAsStudio(out);
    out.StartOutput(&reports);
    EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(reports.waitForReports(1));
    EXPECT_EQ(reports.reports[0].text, QStringLiteral("OK"));
    // Refused again with a wrong password: the answer is the server's, after one more try.
    out.Password = QStringLiteral("wrong");
    out.setSimpleTextFormat(QStringLiteral("?t=next"));
    EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(reports.waitForReports(2));
    EXPECT_EQ(reports.reports[1].text, QStringLiteral("HTTP Error 401"));
    // Each update: the Basic value, then the Digest answer alone.
    const auto r = peer.requests();
    ASSERT_EQ(r.size(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(r[i].headerCount(QStringLiteral("Authorization")), 1) << i;
      EXPECT_TRUE(r[i].header(QStringLiteral("Authorization")).startsWith(i % 2 ? "Digest " : "Basic ")) << i;
    }
  }
}

// An answer is read and dropped past its first few KiB, and given up past its size bound; the
// server has taken the text all the same, so it is not sent again unchanged.
TEST_F(HTTPOutputPeer, HugeAndEndlessAnswersAreGivenUp) {
  PeerOptions huge;
  huge.bodySize = 300LL * 1024 * 1024;
  PeerOptions endless;
  endless.endless = true;
  PeerOptions endlessChunks = endless;
  endlessChunks.chunked = true;
  for (const PeerOptions& options : {huge, endless, endlessChunks}) {
    SCOPED_TRACE(options.chunked ? "endless chunks" : options.endless ? "endless" : "huge");
    RecordingServer peer;
    ASSERT_TRUE(peer.start(options)) << peer.whyNot().toStdString();
    RecordingCallback reports;
    cHTTPOutput out;
    out.ServerPort = peer.port();
    out.OnlySendNewStrings = true;
    out.StartOutput(&reports);
    EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(reports.waitForReports(2, 30000));
    EXPECT_EQ(reports.reports[0].text, QStringLiteral("OK"));
    EXPECT_EQ(reports.reports[1].text, QStringLiteral("80072F98:The server's answer passed 4 MiB and was given up"));
    EXPECT_EQ(reports.reports[1].colour, statuscolour::Red);
    EXPECT_FALSE(out.UpdateOutput(service.get(), updatemode::Periodic));
  }
}

// A hundred huge and endless answers in a row leave the program's memory where it was.
TEST_F(HTTPOutputPeer, ManyHugeAnswersLeaveMemoryWhereItWas) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back in its quarantine, so the resident size says nothing
  // of what the program keeps.
  GTEST_SKIP() << "resident size under AddressSanitizer";
#endif
  PeerOptions huge;
  huge.bodySize = 300LL * 1024 * 1024;
  PeerOptions endless;
  endless.endless = true;
  RecordingServer hugeServer, endlessServer;
  ASSERT_TRUE(hugeServer.start(huge)) << hugeServer.whyNot().toStdString();
  ASSERT_TRUE(endlessServer.start(endless)) << endlessServer.whyNot().toStdString();
  auto resident = [] {
    ProcessMemoryCounters m;
    processMemoryInfo(&m);
    return qint64(m.workingSetSize);
  };
  RecordingCallback reports;
  cHTTPOutput out;
  out.StartOutput(&reports);
  qint64 before = 0;
  constexpr qint64 kMiB = 1024 * 1024;
  for (int i = 0; i < 102; ++i) {
    if (i == 2) before = resident();  // after the first connections of each kind
    out.ServerPort = (i % 2 ? endlessServer : hugeServer).port();
    const int reported = int(reports.reports.size());
    out.UpdateOutput(service.get(), updatemode::Forced);
    // Ends early, and fails, when the answers are kept: they grow the memory by hundreds of MiB.
    waitUntil([&] { return reports.reports.size() >= reported + 2 || resident() > before + 256 * kMiB; }, 30000);
    ASSERT_EQ(reports.reports.size(), reported + 2) << "answer " << i << " was not given up";
  }
  const qint64 after = resident();
  RecordProperty("resident_kib_before", int(before / 1024));
  RecordProperty("resident_kib_after", int(after / 1024));
  EXPECT_LT(after, before + 8 * kMiB) << "from " << before / kMiB << " MiB to " << after / kMiB << " MiB";
}

// A redirect from HTTPS to plain HTTP is refused and says so; the plain server never hears of it.
TEST_F(HTTPOutputPeer, HttpsIsNeverRedirectedToHttp) {
  RecordingServer plain;
  ASSERT_TRUE(plain.start()) << plain.whyNot().toStdString();
  PeerOptions options;
  options.https = true;
  options.location = QStringLiteral("http://127.0.0.1:%1/final").arg(plain.port());
  ASSERT_TRUE(startServer(options));
  cHttpRequest::setTrustedCertificates(server.certificate());
  cHTTPOutput out;
  out.ServerType = 1;
  startTowardsMoved(out, server.port(), callback);
  EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::NewInformation));
  const bool answered = callback.waitForReports(1);
  cHttpRequest::setTrustedCertificates({});
  ASSERT_TRUE(answered);
  EXPECT_EQ(callback.reports[0].text, QStringLiteral("80072F7C:The redirection failed because either the scheme "
                                                     "changed or all attempts made to redirect failed"));
  EXPECT_EQ(callback.reports[0].colour, statuscolour::Red);
  EXPECT_EQ(server.requests().size(), 1);
  pumpEvents(200);
  EXPECT_TRUE(plain.requests().isEmpty());
}

// The status quotes the start of an error page: its first 4 KiB, not a byte more.
TEST_F(HTTPOutputPeer, OnlyTheFirstFourKiBOfAnAnswerAreKept) {
  PeerOptions options;
  options.status = 404;
  for (int i = 0; options.body.size() < 10000; ++i) options.body += QStringLiteral("line %1;").arg(i);
  ASSERT_TRUE(startServer(options));
  auto out = makeOutput();
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(2));
  EXPECT_EQ(callback.reports[1].text, QStringLiteral("HTTP Error 404: ") + options.body.left(4096));
}

// A server that refuses the Basic value is not sent it again, neither by the output (which sends
// it with its request) nor by the request object answering a Basic challenge with credentials.
TEST_F(HTTPOutputPeer, RefusedBasicValueIsNotSentAgain) {
  PeerOptions options;
  options.status = 401;
  options.body = QStringLiteral("go away");
  ASSERT_TRUE(startServer(options));
  auto out = makeOutput();
  logOnAsStudio(*out);
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(2));
  EXPECT_EQ(callback.reports[1].text, QStringLiteral("HTTP Error 401: go away"));
  EXPECT_EQ(server.requests().size(), 1);

  cHttpRequest request;
  bool finished = false;
  QObject::connect(&request, &cHttpRequest::OnResponseFinished, [&] { finished = true; });
  ASSERT_FALSE(request.Open(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/x").arg(server.port())));
  request.SetCredentials(QStringLiteral("studio"), QStringLiteral("s3cret"));
  ASSERT_FALSE(request.Send());
  ASSERT_EQ(waitUntil([&] { return finished; }, kPatienceMs), WaitResult::Done);
  EXPECT_EQ(request.Status(), 401);
  const auto r = server.requests();
  ASSERT_EQ(r.size(), 3);  // asked, answered once, refused: no third try
  EXPECT_TRUE(r[1].header(QStringLiteral("Authorization")).isNull());
  EXPECT_EQ(r[2].header(QStringLiteral("Authorization")),
            QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("studio:s3cret").toBase64()));
}

// A header folded onto a second line reads as one, the content type too.
TEST_F(HTTPOutputPeer, FoldedHeadersAreJoined) {
  PeerOptions options;
  options.contentType.clear();
  options.rawHeaders = {QStringLiteral("Content-Type: application/json;\r\n charset=utf-8"),
                        QStringLiteral("X-Folded: one\r\n\ttwo")};
  ASSERT_TRUE(startServer(options));
  DebugCapture log;
  auto out = makeOutput();
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text, QStringLiteral("OK - received as application/json; charset=utf-8"));
  EXPECT_TRUE(eventually("the joined header in the trace",
                         [&] { return log.text().contains(debugEntryText(QStringLiteral("X-Folded: one two\r\n"))); }));
}

// Each request goes on a connection of its own, which ends with its answer: one that died is never
// a reason to send twice, and no idle connection is kept open on the server. The server keeps
// connections alive.
TEST_F(HTTPOutputPeer, EachRequestOnAConnectionOfItsOwn) {
  ASSERT_TRUE(startServer());
  auto out = makeOutput();
  int answers = 0;
  for (const char* title : {"one", "two", "three"}) {
    out->setSimpleTextFormat(QLatin1String(title));
    EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(callback.waitForReports(++answers));
  }
  const auto r = server.requests();
  ASSERT_EQ(r.size(), 3);
  EXPECT_NE(r[0].clientPort, 0);
  EXPECT_NE(r[0].clientPort, r[1].clientPort);
  EXPECT_NE(r[1].clientPort, r[2].clientPort);
}

// A lone CR inside a header line ends no line: it reads as a blank, in the content type and in the
// headers traced, and no second header is made of what follows it.
TEST_F(HTTPOutputPeer, LoneCarriageReturnInAHeaderReadsAsABlank) {
  PeerOptions options;
  options.contentType.clear();
  options.rawHeaders = {QStringLiteral("Content-Type: application/json;\rcharset=utf-8"),
                        QStringLiteral("X-Odd: one\rX-Forged: two")};
  ASSERT_TRUE(startServer(options));
  DebugCapture log;
  auto out = makeOutput();
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text, QStringLiteral("OK - received as application/json; charset=utf-8"));
  EXPECT_TRUE(eventually("the header in the trace, with a blank for the CR", [&] {
    return log.text().contains(debugEntryText(QStringLiteral("X-Odd: one X-Forged: two\r\n")));
  }));
}

// Only an answer's first line is its status line: headers that look like one ("HTTP/...: ", "ICY
// ...") are headers, which neither change the status nor drop the headers before them nor fail
// the answer as no HTTP; with a chunked body, its trailer is read as before.
TEST_F(HTTPOutputPeer, HeadersThatLookLikeAStatusLineAreHeaders) {
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "plain");
    PeerOptions options;
    options.chunked = chunked;
    options.rawHeaders = {QStringLiteral("X-Before: kept"), QStringLiteral("HTTP/1.1 500 Internal: Server Error"),
                          QStringLiteral("ICY 404: Not Found")};
    ASSERT_TRUE(startServer(options));
    DebugCapture log;
    callback.reports.clear();
    auto out = makeOutput();
    EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
    ASSERT_TRUE(callback.waitForReports(1));
    EXPECT_EQ(callback.reports[0].text.toStdString(), "OK");
    EXPECT_TRUE(eventually("the header before them in the trace",
                           [&] { return log.text().contains(debugEntryText(QStringLiteral("X-Before: kept\r\n"))); }));
    if (chunked) {
      EXPECT_TRUE(log.text().contains(debugEntryText(QStringLiteral("X-Trailer: end\r\n"))));
    }
    server.stop();
  }
}

// A line that begins with a CR ends the head, as curl reads it, whatever follows on it: the
// headers before it count (the content type).
TEST_F(HTTPOutputPeer, ALineThatBeginsWithACarriageReturnEndsTheHead) {
  PeerOptions options;
  options.rawHeaders = {QStringLiteral("\rX-After: no header")};
  ASSERT_TRUE(startServer(options));
  auto out = makeOutput();
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(1));
  EXPECT_EQ(callback.reports[0].text.toStdString(), "OK") << "the content type before the line counts";
}

// "user:password@host" as the server name logs on to the server and is shown as the server alone.
TEST_F(HTTPOutputPeer, CredentialsInTheServerNameAreNeverShown) {
  PeerOptions options;
  options.status = 404;
  options.echo = true;
  ASSERT_TRUE(startServer(options));
  DebugCapture log;
  auto out = makeOutput();
  out->ServerName = QStringLiteral("studio:s3cr%40t@127.0.0.1");
  EXPECT_EQ(out->GetInformationString(), QStringLiteral("(127.0.0.1:%1)").arg(server.port()));
  EXPECT_TRUE(out->UpdateOutput(service.get(), updatemode::NewInformation));
  ASSERT_TRUE(callback.waitForReports(2));
  EXPECT_EQ(server.requests().value(0).header(QStringLiteral("Authorization")),
            QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("studio:s3cr@t").toBase64()));
  for (const auto& report : callback.reports) EXPECT_FALSE(report.text.contains(QStringLiteral("s3cr")));
  EXPECT_TRUE(log.text().contains(QStringLiteral("Opening http://127.0.0.1:%1/").arg(server.port())));
  EXPECT_FALSE(log.text().contains(QStringLiteral("s3cr")));
}

// An IPv6 address as the server name, with or without its brackets, with or without a user and
// password before it, reaches the server listening there.
TEST_F(HTTPOutputPeer, IPv6AddressAsTheServerName) {
  PeerOptions options;
  options.host = QStringLiteral("::1");
  ASSERT_TRUE(startServer(options));
  auto out = makeOutput();
  out->setSimpleTextFormat(QStringLiteral("?n=<KIV_NOW_ITEMTITLE>"));
  int sent = 0;
  for (const char* name : {"::1", "[::1]", "studio:v6pw@::1"}) {
    SCOPED_TRACE(name);
    DebugCapture log;
    out->ServerName = QLatin1String(name);
    const int before = int(callback.reports.size());
    ASSERT_TRUE(out->UpdateOutput(service.get(), updatemode::Forced)) << out->StatusText().toStdString();
    ASSERT_TRUE(callback.waitForReports(before + 1));
    EXPECT_EQ(callback.reports.last().text, QStringLiteral("OK"));
    ASSERT_TRUE(server.waitForRequests(++sent));
    EXPECT_EQ(server.requests().last().target, QStringLiteral("/?n=Caf%E9+Song"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Opening http://[::1]:%1/?n=").arg(server.port())));
    EXPECT_FALSE(log.text().contains(QStringLiteral("v6pw")));
  }
  EXPECT_EQ(server.requests().last().header(QStringLiteral("Authorization")),
            QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("studio:v6pw").toBase64()));
}

TEST(HTTPRequest, SlowAnswerIsGivenUpPastItsTimeBound) {
  RecordingServer slow;
  PeerOptions options;
  options.delay = 3;
  ASSERT_TRUE(slow.start(options)) << slow.whyNot().toStdString();
  cHttpRequest request;
  request.setAnswerLimits(cHttpRequest::kDefaultAnswerBodyLimit, 300);
  QString error;
  QObject::connect(&request, &cHttpRequest::OnError, [&](qint32 number, const QString& description) {
    error = httpErrorNumberText(number) + QLatin1Char(':') + description;
  });
  ASSERT_FALSE(request.Open(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/").arg(slow.port())));
  ASSERT_FALSE(request.Send());
  ASSERT_EQ(waitUntil([&] { return !error.isEmpty(); }, 10000), WaitResult::Done);
  EXPECT_EQ(error, QStringLiteral("80072EE2:The server's answer took longer than 0.3 s and was given up"));
  EXPECT_FALSE(request.InProgress());
}

TEST(HTTPRequest, ServerThatTakesTheRequestAndNeverAnswersTimesOut) {
  // It accepts and then neither reads nor writes: once the request is out nothing moves.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  cHttpRequest request;
  EXPECT_EQ(request.transferTimeout(), 60000);  // what every output's request waits, a minute
  request.setTransferTimeout(300);              // the answer's own bound stays at a minute
  QString error;
  QObject::connect(&request, &cHttpRequest::OnError, [&](qint32 number, const QString& description) {
    error = httpErrorNumberText(number) + QLatin1Char(':') + description;
  });
  ASSERT_FALSE(request.Open(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
  ASSERT_FALSE(request.Send());
  ASSERT_EQ(waitUntil([&] { return !error.isEmpty(); }, 20000), WaitResult::Done) << "no time-out within 20 s";
  EXPECT_EQ(error, QStringLiteral("80072EE2:The operation timed out"));
  EXPECT_FALSE(request.InProgress());
}

// Header lines without a name are no headers: one whose name is only white space (a vertical tab
// before the colon), one that begins with its colon, and a folded line with no header before it
// to go on with.
TEST(HTTPRequest, HeaderLinesWithoutANameAreNoHeaders) {
  struct Case {
    QByteArray answer;
    bool finishes;
    std::string headers;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\v: vertical tab\r\n: empty name\r\n"
       "Content-Length: 2\r\n\r\nok",
       true, "Content-Type: text/plain\r\nContent-Length: 2\r\n"},
      {"HTTP/1.1 200 OK\r\n: empty name\r\n X-Folded: after no header\r\nContent-Type: text/plain\r\n"
       "Content-Length: 2\r\n\r\nok",
       true, "Content-Type: text/plain\r\nContent-Length: 2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.toStdString());
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
      QTcpSocket* peer = server.nextPendingConnection();
      auto request = std::make_shared<QByteArray>();
      QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, request, &c] {
        *request += peer->readAll();
        if (!request->contains("\r\n\r\n")) return;
        peer->write(c.answer);
        peer->disconnectFromHost();
      });
    });
    cHttpRequest request;
    bool finished = false;
    QString error;
    QObject::connect(&request, &cHttpRequest::OnResponseFinished, [&] { finished = true; });
    QObject::connect(&request, &cHttpRequest::OnError,
                     [&](qint32, const QString& description) { error = description; });
    ASSERT_FALSE(request.Open(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())));
    ASSERT_FALSE(request.Send());
    ASSERT_EQ(waitUntil([&] { return finished || !error.isEmpty(); }, kPatienceMs), WaitResult::Done);
    EXPECT_EQ(finished, c.finishes) << error.toStdString();
    EXPECT_EQ(request.GetAllResponseHeaders().toStdString(), c.headers);
  }
}

TEST(HTTPOutput, ServerNameThatIsNoHostFailsAtOpening) {
  auto service = makePlayingService();
  cHTTPOutput out;
  out.ServerName = QStringLiteral("https:");
  out.setSimpleTextFormat(QStringLiteral("?t=<KIV_NOW_ITEMTITLE>"));
  out.StartOutput(nullptr);
  EXPECT_FALSE(out.UpdateOutput(service.get(), updatemode::NewInformation));
  qint32 colour = 0;
  EXPECT_EQ(out.GetStatusString(colour),
            QStringLiteral("Error opening URL 'http://https::80/?t=Caf%E9+Song', error: The URL is invalid"));
  EXPECT_EQ(colour, statuscolour::Red);
  // Nothing reached the server, so the text counts as not sent.
  EXPECT_EQ(out.LastSentText(), QString());
  // A password in the URL's query stays out of the status.
  out.URL = QStringLiteral("/now?user=me&Key=K3yInUrl");
  out.setSimpleTextFormat(QStringLiteral("&t=<KIV_NOW_ITEMTITLE>"));
  EXPECT_FALSE(out.UpdateOutput(service.get(), updatemode::Forced));
  EXPECT_EQ(out.GetStatusString(colour),
            QStringLiteral("Error opening URL 'http://https::80/now?user=me&Key=********&t=Caf%E9+Song', error: The "
                           "URL is invalid"));
}

TEST(HTTPOutput, StatusAndInformationTexts) {
  cHTTPOutput out;
  EXPECT_EQ(out.outputType(), outputtype::HTTP);
  EXPECT_EQ(out.GetShortTypeDescription(), QStringLiteral("HTTP"));
  qint32 colour = 0;
  EXPECT_EQ(out.Status(), outputstatus::Off);
  EXPECT_EQ(out.GetStatusString(colour), QStringLiteral("Off"));
  EXPECT_EQ(colour, statuscolour::Yellow);
  out.PrepareOutput(nullptr, 0);
  EXPECT_EQ(out.GetStatusString(colour), QStringLiteral("OK"));
  EXPECT_EQ(colour, statuscolour::White);
  EXPECT_EQ(out.GetInformationString(), QStringLiteral("(127.0.0.1:80)"));
  out.ServerName = QStringLiteral("   ");
  EXPECT_EQ(out.GetInformationString(), QString());
}

}  // namespace
