/*
 * Measures how many slow logons get through while a crowd keeps the server full. Two kinds of
 * helper process run beside the test: the crowd connects straight to the server, while the logons
 * go to the port of the slow link. Each storm must first fill the server; then a polled step
 * starts logons on free services and gives up the late ones until all have ended. Results are
 * counted after that, together with a check that the crowd was still being dropped meanwhile.
 */
#include "outputs/shared/DabStorm.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

constexpr int kTries = 20;
constexpr int kAtOnce = 5;  // logons under way at the same time
constexpr int kLoggedOnAtLeast = 18;
constexpr qint64 kLogonWithinMs = 8000;
constexpr int kPeerSeconds = 300;  // the peers end by themselves after this, whatever happens here

const struct {
  const char* name;
  const char* kind;
  int count;
} kStorms[] = {
    {"200 stepping", "stepping", 200},
    {"60 greeting", "greeting", 60},
};

// One process of dab_storm.py, killed when this goes; `value(word)` is the number behind the last
// line it printed that starts with `word`.
class Peer {
 public:
  explicit Peer(const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{sourceDir() + QStringLiteral("/tests/outputs/shared/dab_storm.py")} + arguments);
  }
  ~Peer() {
    process_.kill();
    process_.waitForFinished(kPatienceMs);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool ended() const { return process_.state() == QProcess::NotRunning; }
  // Takes in every complete line waiting and keeps the newest number per word: after "dropped 12"
  // and "dropped 40" it gives 40. A half-received line stays in the process buffer for the next
  // call. -1 means that the word has not been reported yet, so comparisons such as "> 0" simply
  // fail until then.
  long value(const QByteArray& word) {
    while (process_.canReadLine()) {
      const QList<QByteArray> parts = process_.readLine().trimmed().split(' ');
      if (parts.size() == 2) values_[parts[0]] = parts[1].toLong();
    }
    return values_.value(word, -1);
  }

 private:
  QProcess process_;
  QHash<QByteArray, long> values_;
};

// One logon, as the DAB output makes it: the logon from the Connected event.
struct Logon {
  Logon(const QString& service, const QString& password, quint16 port) : service(service) {
    // The password is captured by value because the event comes after the constructor's argument
    // may be gone.
    QObject::connect(&client, &DABClient::Connected,
                     [this, password] { client.ServiceLogin(this->service, password); });
    QObject::connect(&client, &DABClient::LoginSuccess, [this] {
      end(true);
      // Closed from the event loop, not from inside the client's own event.
      QTimer::singleShot(0, &client, [this] { client.CloseConnection(); });
    });
    // Closed also follows a logon that succeeded and was then closed here; end() ignores it by
    // then.
    for (auto failure : {&DABClient::LoginFailure, &DABClient::ConnectFailure, &DABClient::Closed})
      QObject::connect(&client, failure, [this] { end(false); });
    // Started before Connect, so the time to connect counts towards the 8 s.
    since.start();
    if (client.Connect(QStringLiteral("127.0.0.1"), port) != DABRSuccess) end(false);
  }
  bool over() const { return endedMs >= 0; }
  // The time is checked as well as the success: a logon that succeeds at 8040 ms, before the next
  // poll gives it up, has loggedOn set but is still too late.
  bool inTime() const { return loggedOn && endedMs <= kLogonWithinMs; }
  // Not logged on in time is a failure: the link is given up, as its own time-out would.
  void giveUpWhenLate() {
    if (over() || since.elapsed() <= kLogonWithinMs) return;
    end(false);
    client.CloseConnection();
  }
  // The first outcome stands, so the events of the closing that follows can change neither the
  // result nor the time.
  void end(bool success) {
    if (over()) return;
    endedMs = since.elapsed();
    loggedOn = success;
  }

  QString service;
  DABClient client;
  QElapsedTimer since;
  qint64 endedMs = -1;
  bool loggedOn = false;
};

}  // namespace

void expectSlowLogonsThroughStorms(Muxgate& server, const QList<QPair<QString, QString>>& services) {
  ASSERT_TRUE(server.isListening());
  // Which services are free at the server: a logon is started only on one that is.
  QHash<QString, int> loggedOn;
  // Declared after loggedOn and so destroyed before it: that cuts the connections whose lambdas
  // refer to the local hash, while the server lives on.
  QObject context;
  // A refused logon adds 0, so the count covers only those that the server let in.
  QObject::connect(&server, &Muxgate::ClientLogin, &context,
                   [&](const QString& service, bool ok, const QString&, const QString&) { loggedOn[service] += ok; });
  QObject::connect(&server, &Muxgate::ClientTerminate, &context, [&](const QString& service) { --loggedOn[service]; });
  Peer link({QStringLiteral("slowlink"), QString::number(server.boundPort()), QStringLiteral("0.8"),
             QString::number(kPeerSeconds)});
  // A link process that ended early stops the wait at once; the port check below then fails.
  ASSERT_TRUE(eventually("the slow link to listen", [&] { return link.value("port") > 0 || link.ended(); }));
  ASSERT_GT(link.value("port"), 0);
  const auto linkPort = quint16(link.value("port"));

  for (const auto& storm : kStorms) {
    SCOPED_TRACE(storm.name);
    // The crowd of the round before is killed when its round ends, but the server has yet to
    // notice its connections going.
    ASSERT_TRUE(eventually("the server to be empty", [&] { return server.connectionCount() == 0; }));
    Peer crowd({QStringLiteral("storm"), QString::number(server.boundPort()), QString::fromLatin1(storm.kind),
                QString::number(storm.count), QString::number(kPeerSeconds)});
    // Being full is not enough: as many drops as the server has places show that it is already
    // turning connections away or out.
    ASSERT_TRUE(eventually("the storm to fill the server and turn over", [&] {
      return server.connectionCount() == Muxgate::kMaxConnections && crowd.value("dropped") >= Muxgate::kMaxConnections;
    }));
    const long droppedBefore = crowd.value("dropped");

    // Held by pointer because the events capture each Logon's address, which must not move when
    // the vector grows.
    std::vector<std::unique_ptr<Logon>> logons;
    QHash<QString, Logon*> running;  // by service
    // Runs again on each poll and starts at most one logon per service each time. A service is
    // taken when its last logon here is over and the server counts nobody on it; the second
    // condition covers the time between a client's close and the server's notice of it.
    const auto step = [&] {
      for (auto& l : logons) l->giveUpWhenLate();
      for (const auto& [service, password] : services) {
        // Counted anew for each service, since the pass itself may have just started one; that is
        // why a test for equality with the limit is enough.
        const auto inFlight = std::count_if(logons.begin(), logons.end(), [](const auto& l) { return !l->over(); });
        Logon*& current = running[service];
        if (int(logons.size()) == kTries || inFlight == kAtOnce || (current && !current->over()) ||
            loggedOn.value(service) > 0)
          continue;
        logons.push_back(std::make_unique<Logon>(service, password, linkPort));
        current = logons.back().get();
      }
      return int(logons.size()) == kTries &&
             std::all_of(logons.begin(), logons.end(), [](const auto& l) { return l->over(); });
    };
    // Twenty logons, five at a time, make at least four rounds; if each took the full 8 s, that
    // would be 32 s before any wait for a free service.
    ASSERT_TRUE(eventually("every logon to end", step, 3 * kPatienceMs));

    int first = 0;
    qint64 worst = 0;
    for (const auto& l : logons) {
      first += l->inTime() ? 1 : 0;
      worst = std::max(worst, l->endedMs);
    }
    std::cout << "[ storm    ] " << storm.name << ": " << first << "/" << kTries
              << " logged on at the first attempt within " << kLogonWithinMs << " ms, the slowest ended after " << worst
              << " ms" << std::endl;
    EXPECT_GE(first, kLoggedOnAtLeast);
    EXPECT_GT(crowd.value("dropped"), droppedBefore);  // the storm went on meanwhile
    // Being over is not being closed: the close after a success is queued on the event loop, and
    // the clients are destroyed at the end of this round.
    ASSERT_TRUE(eventually("the logons to close", [&] {
      return std::all_of(logons.begin(), logons.end(), [](const auto& l) { return l->client.State() == DABClosed; });
    }));
  }
}

}  // namespace kestrune::test
