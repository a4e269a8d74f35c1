// The HTTP output behind Debian's squid with its stock rules, as stations run it: the proxy comes
// from http_proxy and https_proxy, a plain request goes to it in absolute form, an HTTPS one
// through a CONNECT tunnel, and no_proxy reaches the server directly. The servers listen on
// another loopback address than the proxy, as a web server elsewhere would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include "outputs/http/cHTTPOutput.h"
#include "outputs/shared/ProxyFailure.h"
#include "outputs/shared/WebOutputTestSupport.h"
#include "outputs/shared/WebTestPeers.h"
#include "outputs/shared/cHttpRequest.h"
#include "platform/EventWait.h"
#include "service/OutputKinds.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

class HTTPOutputProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    service = makePlayingService();
    if (!squid.start()) GTEST_SKIP() << squid.whyNot().toStdString();
  }
  // Sends one update of `out` and waits for its answer.
  QString updateAndAnswer(cHTTPOutput& out, RecordingCallback& reports) {
    out.StartOutput(&reports);
    const int before = int(reports.reports.size());
    EXPECT_TRUE(out.UpdateOutput(service.get(), updatemode::Forced));
    if (!reports.waitForReports(before + 1)) return QStringLiteral("no answer");
    return reports.reports.last().text;
  }

  std::unique_ptr<cKIVService> service;
  SquidProxy squid;
};

TEST_F(HTTPOutputProxy, PlainRequestGoesThroughTheProxyAndNoProxyBypassesIt) {
  RecordingServer server;
  PeerOptions options;
  options.host = QStringLiteral("127.0.0.2");
  ASSERT_TRUE(server.start(options)) << server.whyNot().toStdString();
  cHTTPOutput out;
  out.ServerName = QStringLiteral("127.0.0.2");
  out.ServerPort = server.port();
  out.URL = QStringLiteral("/now");
  out.setSimpleTextFormat(QStringLiteral("?t=<KIV_NOW_ITEMTITLE>"));
  RecordingCallback reports;
  for (const int requestType : {0, 1}) {
    SCOPED_TRACE(requestType ? "POST" : "GET");
    ProxyVariables proxy{{"http_proxy", squid.url()}};
    out.HTTPRequestType = requestType;
    EXPECT_EQ(updateAndAnswer(out, reports), QStringLiteral("OK"));
    const char* method = requestType ? "POST" : "GET";
    // In absolute form, as a proxy takes it; squid passed it on and says so.
    EXPECT_TRUE(squid.waitForLog(QStringLiteral("%1 http://127.0.0.2:%2/now").arg(method).arg(server.port())))
        << squid.accessLog().join(QLatin1Char('\n')).toStdString();
    const RecordedRequest r = server.requests().value(requestType);
    EXPECT_EQ(r.method, QLatin1String(method));
    EXPECT_TRUE(r.header(QStringLiteral("Via")).contains(QStringLiteral("squid"))) << r.header("Via").toStdString();
    if (requestType) {
      EXPECT_EQ(r.body, QByteArray("?t=Caf%E9+Song"));
    }
  }
  {
    // all_proxy alone stands for every scheme.
    ProxyVariables proxy{{"all_proxy", squid.url()}};
    out.HTTPRequestType = 0;
    out.URL = QStringLiteral("/all");
    EXPECT_EQ(updateAndAnswer(out, reports), QStringLiteral("OK"));
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_TRUE(server.requests().value(2).header(QStringLiteral("Via")).contains(QStringLiteral("squid")));
    EXPECT_TRUE(squid.waitForLog(QStringLiteral("GET http://127.0.0.2:%1/all").arg(server.port())));
  }
  // Listed in no_proxy (and in all_proxy's way): straight to the server. Squid writes its log
  // line after its answer, at its own pace (late on a busy machine), so only a line for this very
  // path would mean that it passed the request on; the server's missing Via says it did not.
  ProxyVariables direct{{"http_proxy", squid.url()}, {"all_proxy", squid.url()}, {"no_proxy", "127.0.0.2"}};
  out.URL = QStringLiteral("/direct");
  EXPECT_EQ(updateAndAnswer(out, reports), QStringLiteral("OK"));
  ASSERT_TRUE(server.waitForRequests(4));
  EXPECT_EQ(server.requests().value(3).target, QStringLiteral("/direct?t=Caf%E9+Song"));
  EXPECT_TRUE(server.requests().value(3).header(QStringLiteral("Via")).isNull());
  EXPECT_FALSE(squid.accessLog().join(QLatin1Char('\n')).contains(QStringLiteral("/direct")));
}

// A proxy that fails is named with what it answered, and the server is not blamed: one that is
// not there, one whose name is unknown, and squid refusing a tunnel to a port other than 443. A
// server in no_proxy that is not there is the server's failure.
TEST_F(HTTPOutputProxy, ProxyFailuresNameTheProxy) {
  const ClosedPort nobody;
  const QString proxyDown = QStringLiteral("http://127.0.0.1:%1").arg(nobody.port());
  struct Case {
    const char* variable;
    QString proxy;
    qint32 serverType;
    QString status;
  } cases[] = {
      {"http_proxy", proxyDown, 0,
       QStringLiteral("80072EFD:Failed to connect to the proxy 127.0.0.1:%1").arg(nobody.port())},
      {"https_proxy", QStringLiteral("no-such-proxy.invalid:3128"), 1,
       QStringLiteral("80072EE7:Could not resolve proxy: no-such-proxy.invalid")},
      {"https_proxy", squid.url(), 1,
       QStringLiteral("80072EFD:The proxy 127.0.0.1:%1 answered: CONNECT tunnel failed, response 403")
           .arg(squid.port())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    ProxyVariables proxy{{c.variable, c.proxy}};
    cHTTPOutput out;
    out.ServerName = QStringLiteral("127.0.0.2");
    out.ServerPort = nobody.port();
    out.ServerType = c.serverType;
    RecordingCallback reports;
    EXPECT_EQ(updateAndAnswer(out, reports), c.status);
  }
  ProxyVariables bypassed{{"http_proxy", proxyDown}, {"no_proxy", "localhost, .example, 127.0.0.0/8"}};
  cHTTPOutput out;
  out.ServerName = QStringLiteral("127.0.0.2");
  out.ServerPort = nobody.port();
  RecordingCallback reports;
  EXPECT_EQ(updateAndAnswer(out, reports),
            QStringLiteral("80072EFD:A connection with the server could not be established"));
}

// A proxy that takes the request and never answers is named, whichever bound ends the wait, for a
// request in absolute form and for a tunnel. One that opened the tunnel, or began an answer, has
// answered: a server silent behind it, or an answer that stops, is the server's time-out.
TEST(HTTPRequestProxy, AProxyThatNeverAnswersIsNamed) {
  RawFtpServer mute(QStringLiteral("mute"));
  ASSERT_TRUE(mute.ok());
  TunnelProxy tunnel;
  ASSERT_TRUE(tunnel.ok());
  QTcpServer silentServer;
  ASSERT_TRUE(silentServer.listen(QHostAddress::LocalHost, 0));
  QTcpServer stoppingProxy;  // begins its answer, and says no more
  ASSERT_TRUE(stoppingProxy.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&stoppingProxy, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = stoppingProxy.nextPendingConnection())
      s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
  });
  const QString muteProxy = QStringLiteral("127.0.0.1:%1").arg(mute.port());
  const QString named = QStringLiteral("80072EE2:The proxy %1 did not answer within 0.3 s").arg(muteProxy);
  struct Case {
    const char* variable;
    QString proxy;
    QString url;
    bool answerBound;  // else the bound on a transfer that makes no progress
    QString error;
  } cases[] = {
      {"http_proxy", muteProxy, QStringLiteral("http://127.0.0.2:8080/now"), true, named},
      {"http_proxy", muteProxy, QStringLiteral("http://127.0.0.2:8080/now"), false, named},
      {"https_proxy", muteProxy, QStringLiteral("https://127.0.0.2:8443/now"), true, named},
      {"https_proxy", muteProxy, QStringLiteral("https://127.0.0.2:8443/now"), false, named},
      {"https_proxy", tunnel.address(), QStringLiteral("https://127.0.0.1:%1/now").arg(silentServer.serverPort()),
       false, QStringLiteral("80072EE2:The operation timed out")},
      {"http_proxy", QStringLiteral("127.0.0.1:%1").arg(stoppingProxy.serverPort()),
       QStringLiteral("http://127.0.0.2:8080/now"), false, QStringLiteral("80072EE2:The operation timed out")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.toStdString() + " " + c.url.toStdString());
    ProxyVariables proxy{{c.variable, QStringLiteral("http://") + c.proxy}};
    cHttpRequest request;
    if (c.answerBound)
      request.setAnswerLimits(cHttpRequest::kDefaultAnswerBodyLimit, 300);
    else
      request.setTransferTimeout(300);
    QString error;
    QObject::connect(&request, &cHttpRequest::OnError, [&](qint32 number, const QString& description) {
      error = httpErrorNumberText(number) + QLatin1Char(':') + description;
    });
    ASSERT_FALSE(request.Open(QStringLiteral("GET"), c.url));
    ASSERT_FALSE(request.Send());
    ASSERT_EQ(waitUntil([&] { return !error.isEmpty(); }, kPatienceMs), WaitResult::Done);
    EXPECT_EQ(error, c.error);
  }
}

// Which hosts a no_proxy list takes past the proxy, by curl's rules.
TEST(ProxyChoice, NoProxyListAsCurlReadsIt) {
  struct Case {
    const char* host;
    const char* list;
    bool bypassed;
  } cases[] = {
      {"web.example", "*", true},
      {"web.example", "web.example", true},
      {"WEB.Example", "web.example", true},
      {"www.web.example", "web.example", true},
      {"www.web.example", ".web.example", true},
      {"notweb.example", "web.example", false},
      {"web.example.org", "web.example", false},
      {"web.example.", "web.example", true},
      {"web.example", "other, web.example", true},
      {"web.example", "other web.example", true},
      {"127.0.0.2", "127.0.0.2", true},
      {"127.0.0.2", "127.0.0.0/8", true},
      {"10.0.0.1", "127.0.0.0/8", false},
      {"127.0.0.20", "127.0.0.2", false},
      {"::1", "::1", true},
      {"[::1]", "[::1]", true},
      {"::1", "127.0.0.1", false},
      {"web.example", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(proxyBypassed(QLatin1String(c.host), QLatin1String(c.list)), c.bypassed) << c.host << " in " << c.list;
}

// Squid's stock rules tunnel only to port 443, so the HTTPS server takes that port, on an
// address of its own below 127.0.0.0/8.
TEST_F(HTTPOutputProxy, HttpsGoesThroughATunnelWithTheCertificateChecked) {
  if (geteuid() != 0) GTEST_SKIP() << "port 443 needs root";
  RecordingServer server;
  PeerOptions options;
  options.https = true;
  options.port = 443;
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    options.host = QStringLiteral("127.0.%1.%2")
                       .arg(QRandomGenerator::global()->bounded(1, 255))
                       .arg(QRandomGenerator::global()->bounded(2, 255));
    started = server.start(options);
  }
  ASSERT_TRUE(started) << server.whyNot().toStdString();
  cHTTPOutput out;
  out.ServerType = 1;
  out.ServerName = options.host;
  out.ServerPort = 443;
  out.setSimpleTextFormat(QStringLiteral("?t=<KIV_NOW_ITEMTITLE>"));
  RecordingCallback reports;
  ProxyVariables proxy{{"https_proxy", squid.url()}};
  // Not trusted: refused at the far end of the tunnel.
  EXPECT_EQ(updateAndAnswer(out, reports),
            QStringLiteral("80072F0D:The certificate authority is invalid or incorrect"));
  cHttpRequest::setTrustedCertificates(server.certificate());
  const QString trusted = updateAndAnswer(out, reports);
  cHttpRequest::setTrustedCertificates({});
  EXPECT_EQ(trusted, QStringLiteral("OK"));
  EXPECT_TRUE(squid.waitForLog(QStringLiteral("CONNECT %1:443").arg(options.host)))
      << squid.accessLog().join(QLatin1Char('\n')).toStdString();
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_EQ(server.requests().value(0).target, QStringLiteral("/?t=Caf%E9+Song"));
}

}  // namespace
