// DAB link on loopback: SET_DLS round trips and the latency from the client's SetDLS to the
// server's SetDLS event, and the server's CPU while 50 clients refresh their texts every second.
//
//   build/bench/dablink/dablink_bench
// The 50 clients run in a child process (the same program with "--clients <port> <seconds>"),
// so the CPU figure is the server's alone.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"

#include "../BenchSupport.h"

using namespace kestrune;
using bench::spinUntil;

namespace {

// Measures a Muxgate server against DABClient connections in two ways. The round trip keeps both
// ends in one process and one event loop, so a single steady clock stamps the sending and the
// arrival. The CPU benchmark starts this same executable again as the load, and main chooses that
// role from the arguments. Parent and child must agree on kClients, the serviceName numbering and
// the password "pw", or the awaited number of logons is not reached.
constexpr int kClients = 50;

// CPU time of all threads of this process, not of its children. Only the difference of two
// readings is used: 2 s and 500000000 ns read as 2.5.
double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QString serviceName(int i) { return QStringLiteral("Service %1").arg(i); }

void BM_SetDlsRoundTrip(benchmark::State& state) {
  Muxgate server;
  server.setListenPort(0);
  server.AddService(QStringLiteral("Radio One"), QStringLiteral("secret"), QStringLiteral("Welcome"));
  if (!server.Listen()) {
    state.SkipWithError("cannot listen");
    return;
  }
  DABClient client;
  client.setMsgPollInterval(60);
  client.setPollInterval(60);
  // Connected before Connect is called, so neither the connection nor the logon answer can be
  // missed.
  QObject::connect(&client, &DABClient::Connected,
                   [&] { client.ServiceLogin(QStringLiteral("Radio One"), QStringLiteral("secret")); });
  bool loggedOn = false;
  QObject::connect(&client, &DABClient::LoginSuccess, [&] { loggedOn = true; });
  client.Connect(QStringLiteral("127.0.0.1"), server.boundPort());
  spinUntil([&] { return loggedOn; });
  if (!loggedOn) {
    state.SkipWithError("no logon");
    return;
  }
  int answered = 0;
  QObject::connect(&client, &DABClient::SetDLSSuccess, [&] { ++answered; });
  std::chrono::steady_clock::time_point sentAt, arrivedAt;
  bool arrived = false;
  QObject::connect(&server, &Muxgate::SetDLS, [&](QString, QString) {
    arrivedAt = std::chrono::steady_clock::now();
    arrived = true;
  });
  double latencySum = 0;
  double latencyMax = 0;
  qint64 n = 0;
  for (auto _ : state) {
    // Snapshot and reset come before SetDLS, so an earlier trip cannot satisfy this wait.
    const int before = answered;
    arrived = false;
    sentAt = std::chrono::steady_clock::now();
    client.SetDLS(QStringLiteral("Now playing: item %1").arg(n));
    // Waits for both ends: the server's event supplies arrivedAt, and the client's answer keeps
    // one text under way at a time. The latency counters thus cover one direction, the benchmark's
    // own time the whole trip.
    spinUntil([&] { return answered > before && arrived; });
    const double us = std::chrono::duration<double, std::micro>(arrivedAt - sentAt).count();
    latencySum += us;
    latencyMax = std::max(latencyMax, us);
    ++n;
  }
  state.SetItemsProcessed(n);
  // The divisor is at least 1, so a run without trips gives 0 instead of dividing by zero.
  state.counters["latency_us_mean"] = latencySum / double(std::max<qint64>(1, n));
  state.counters["latency_us_max"] = latencyMax;
  client.CloseConnection();
}
// Real time, because the process sleeps in the event loop for part of each trip and CPU time would
// leave that out.
BENCHMARK(BM_SetDlsRoundTrip)->UseRealTime()->MinTime(2.0);

void BM_ServerCpuWith50RefreshingClients(benchmark::State& state) {
  const int seconds = 10;
  Muxgate server;
  server.setListenPort(0);
  for (int i = 0; i < kClients; ++i) server.AddService(serviceName(i), QStringLiteral("pw"), QStringLiteral("default"));
  if (!server.Listen()) {
    state.SkipWithError("cannot listen");
    return;
  }
  int logons = 0, texts = 0;
  // A refused logon adds 0, so only successful ones count towards kClients.
  QObject::connect(&server, &Muxgate::ClientLogin, [&](QString, bool ok, QString, QString) { logons += ok; });
  QObject::connect(&server, &Muxgate::DataArrival, [&](QString) { ++texts; });
  for (auto _ : state) {
    QProcess clients;
    // The child's time starts before its logons; the 2 s on top of the 10 measured leave room for
    // them.
    clients.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--clients"), QString::number(server.boundPort()), QString::number(seconds + 2)});
    spinUntil([&] { return logons >= kClients; }, 10000);
    if (logons < kClients) {
      state.SkipWithError("clients did not log on");
      clients.kill();
      clients.waitForFinished();
      return;
    }
    // Measure a steady stretch of refreshes.
    texts = 0;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // A condition that never holds keeps the event loop, and so the server, running for the full
    // 10000 ms.
    spinUntil([] { return false; }, seconds * 1000);
    const double cpu = processCpuSeconds() - cpu0;
    const double elapsed = double(wall.elapsed()) / 1000.0;
    state.SetIterationTime(elapsed);
    // For example, 0.5 s of CPU over 10 s elapsed gives 5 percent.
    state.counters["server_cpu_percent"] = 100.0 * cpu / elapsed;
    state.counters["arrivals_per_s"] = double(texts) / elapsed;
    // The child quits by its own timer; waiting here lets it end before the QProcess is destroyed,
    // which would kill it.
    clients.waitForFinished(20000);
  }
}
BENCHMARK(BM_ServerCpuWith50RefreshingClients)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The child: 50 clients, each logged on to its own service, each refreshing its text every second.
int runClients(quint16 port, int seconds) {
  std::vector<std::unique_ptr<DABClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    auto c = std::make_unique<DABClient>();
    c->setMsgPollInterval(1);
    // The raw pointer stays valid after the unique_ptr moves into the vector, as the client itself
    // does not move.
    DABClient* raw = c.get();
    QObject::connect(raw, &DABClient::Connected, [raw, i] { raw->ServiceLogin(serviceName(i), QStringLiteral("pw")); });
    QObject::connect(raw, &DABClient::LoginSuccess,
                     [raw, i] { raw->SetDLS(QStringLiteral("Text of service %1").arg(i)); });
    c->Connect(QStringLiteral("127.0.0.1"), port);
    clients.push_back(std::move(c));
  }
  QTimer::singleShot(seconds * 1000, [] { QCoreApplication::quit(); });
  return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Decided before the benchmark library reads the arguments, but after the application object
  // exists, since runClients needs its event loop.
  if (argc >= 4 && QByteArray(argv[1]) == "--clients") return runClients(quint16(atoi(argv[2])), atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
