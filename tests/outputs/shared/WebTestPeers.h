#pragma once
// Real peers of the HTTP and streaming-server output tests, started on 127.0.0.1 by the test and
// stopped at its end: a recording HTTP(S) server and a fake SHOUTcast v1 administration port
// (web_test_server.py), and Debian's icecast2 with a streaming source on a mount point.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "service/iKIVOutputCallback.h"
#include "support/Patience.h"

namespace kestrune::test {

// Sets proxy variables for the test's time and puts the earlier values back (all of them are unset
// meanwhile unless given).
class ProxyVariables {
 public:
  explicit ProxyVariables(std::initializer_list<std::pair<const char*, QString>> values) {
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "HTTPS_PROXY",
                             "FTP_PROXY", "ALL_PROXY", "NO_PROXY"}) {
      saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      qunsetenv(name);
    }
    for (const auto& [name, value] : values) qputenv(name, value.toLocal8Bit());
  }
  ~ProxyVariables() {
    for (const auto& s : saved_) {
      if (s.set)
        qputenv(s.name, s.value);
      else
        qunsetenv(s.name);
    }
  }

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool set;
  };
  std::vector<Saved> saved_;
};

struct RecordedRequest {
  double time = 0;  // seconds, as the server's clock saw the request
  QString method;
  QString target;  // the raw request target: path and query as sent
  QList<QPair<QString, QString>> headers;
  QByteArray body;
  int clientPort = 0;  // the connection it came on (HTTP mode)
  // The value of the first header of that name (without regard to case), or a null text.
  QString header(const QString& name) const;
  int headerCount(const QString& name) const;
};

struct PeerOptions {
  QString mode = QStringLiteral("http");  // "http" or "shoutcast"
  int status = 200;
  QString contentType = QStringLiteral("text/plain");
  QString body;
  double delay = 0;                  // seconds before the answer
  bool https = false;                // with a self-signed certificate for 127.0.0.1 (or the one below)
  QString certificateFile, keyFile;  // HTTPS with this certificate and key instead
  bool echo = false;                 // the body goes on with the request target, as sent and decoded
  bool echoHeaders = false;          // then with the request's header lines as they came
  bool echoToken = false;            // then with "token " and the Authorization value after its scheme
  qint64 bodySize = 0;               // a body of this many bytes in place of `body`
  bool endless = false;              // a body without end
  bool chunked = false;              // the body in chunks
  // A request for a path that begins with "/moved" is answered with this redirect instead.
  int redirectStatus = 302;
  QString location;
  // "user:password": every request without that user's Digest authorisation gets a challenge.
  QString digest;
  QString digestAlgorithm = QStringLiteral("MD5");
  // SHOUTcast: refuse a request without this password (a null text: take any) by closing the
  // connection without an answer; with `close`, every request is answered so.
  QString password;
  bool close = false;
  bool icy = false;  // SHOUTcast: an "ICY 200 OK" status line before the page
  // Where the server listens (another loopback address, a fixed port; 0: any), and the address
  // its certificate is made out to.
  QString host = QStringLiteral("127.0.0.1");
  int port = 0;
  QStringList rawHeaders;  // added to every answer as they stand (CR LF and blank: folded)
};

class RecordingServer {
 public:
  RecordingServer() = default;
  ~RecordingServer();
  bool start(const PeerOptions& options = {});
  void stop();
  // Starts again on the same port (another one when it is taken meanwhile).
  bool restart();
  int port() const { return port_; }
  QString whyNot() const { return why_; }
  // The server's certificate (PEM), for a test that trusts it.
  QByteArray certificate() const;

  QList<RecordedRequest> requests() const;
  bool waitForRequests(int count, int timeoutMs = kPatienceMs) const;
  // Waits for a request with this target; the number of such requests so far.
  bool waitForTarget(const QString& target, int timeoutMs = kPatienceMs) const;
  int countTarget(const QString& target) const;

 private:
  bool launch(int port);
  QTemporaryDir dir_;
  PeerOptions options_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  QString why_;
};

struct SquidOptions {
  bool tunnelAnyPort = false;  // CONNECT reaches any port (an FTP server's control and data ports)
  bool alsoOnIpv6 = false;     // it listens on [::1] too, on the same port
};

// Debian's squid with its stock configuration, on its own port on 127.0.0.1 and with its own
// folders, started and stopped by the test. The stock rules tunnel to port 443 only.
class SquidProxy {
 public:
  SquidProxy() = default;
  ~SquidProxy();
  bool start(const SquidOptions& options = {});
  void stop();
  int port() const { return port_; }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  QString whyNot() const { return why_; }
  // The lines of its access log so far.
  QStringList accessLog() const;
  bool waitForLog(const QString& part, int timeoutMs = kPatienceMs) const;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  QString why_;
};

class IcecastServer {
 public:
  IcecastServer() = default;
  ~IcecastServer();
  // Starts icecast2 (as a user other than root) with this source password and a source
  // streaming to `mount`; false with a reason when that cannot be done here. The mount keeps its
  // titles in `mountCharset` (none: Icecast's default, Latin-1).
  bool start(const QString& sourcePassword, const QString& mount = QStringLiteral("/mystream"),
             const QString& mountCharset = {});
  void stop();
  int port() const { return port_; }
  QString whyNot() const { return why_; }
  // The title that /status-json.xsl shows for the mount ("" when it shows none).
  QString title() const;
  bool waitForTitle(const QString& title, int timeoutMs = kPatienceMs) const;

 private:
  bool launch(int port, const QString& password);
  QByteArray statusJson() const;
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> server_;
  std::unique_ptr<QProcess> source_;
  QString mount_;
  QString mountCharset_;
  int port_ = 0;
  QString why_;
};

// A callback that records each report: the output's status text and colour at that moment.
class RecordingCallback : public iKIVOutputCallback {
 public:
  struct Report {
    QString text;
    qint32 colour;
  };
  QList<Report> reports;
  void UpdateStatusDisplay(iKIVOutput* output) override;
  bool waitForReports(int count, int timeoutMs = kPatienceMs) const;
};

}  // namespace kestrune::test
