// The display server program itself, measured from outside: back-to-back SET_DLS -> OK round
// trips to the real Muxgate (its window shown, offscreen or on $DISPLAY when set, every text new
// and so drawn), each beside a round trip to a bare loopback echo (this program started again with
// --echo: it answers every CR-ended line with "OK" and does nothing else), one of each in turn
// with no pause between them. The client is a plain blocking socket.
//
//   build/bench/displayserver/muxgate_program_bench     (MUXGATE_TRIPS: round trips, default 5000)
// Counters: median_us and p99_us of Muxgate, echo_median_us and echo_p99_us, their ratios.
// Aim: the median within 1.5x of the echo.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../LoopbackSockets.h"

using namespace kestrune::bench;
using Clock = std::chrono::steady_clock;

namespace {

int trips() {
  const int set = qEnvironmentVariableIntValue("MUXGATE_TRIPS");
  return set > 0 ? set : 5000;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// One round trip: the line with its CR out, the reply up to its CR back.
double roundTrip(LineSocket& link, const std::string& line, std::string& reply) {
  const auto start = Clock::now();
  if (!link.send(line + '\r') || !link.readLine(reply, 10000)) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_SetDlsRoundTripAtTheRealMuxgate(benchmark::State& state) {
  QTemporaryDir root;
  unsigned short port = 0;
  const int probe = listenLoopback(0, &port);  // a free port for the program's ListenPort
  ::close(probe);
  QDir().mkpath(root.filePath(QStringLiteral("Muxgate")));
  QFile ini(root.filePath(QStringLiteral("Muxgate/services.ini")));
  ini.open(QIODevice::WriteOnly);
  ini.write(QStringLiteral("[General]\r\nListenPort=%1\r\nServiceCount=1\r\n"
                           "[Service1]\r\nName=Bench\r\nPassword=bench\r\nDefaultText=Kestrune FM - your station\r\n")
                .arg(port)
                .toLatin1());
  ini.close();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KESTRUNE_ROOT"), root.path());
  if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess muxgate, echo;
  muxgate.setProcessEnvironment(env);
  muxgate.setStandardOutputFile(QProcess::nullDevice());
  muxgate.setStandardErrorFile(QProcess::nullDevice());
  muxgate.start(QStringLiteral(MUXGATE_PROGRAM), {});
  echo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--echo")});
  auto finish = [&] {
    if (muxgate.state() != QProcess::NotRunning) {
      ::kill(pid_t(muxgate.processId()), SIGTERM);
      if (!muxgate.waitForFinished(20000)) muxgate.kill();
    }
    echo.kill();
    echo.waitForFinished(5000);
  };

  LineSocket display;
  for (int tries = 0; tries < 300 && !display.ok(); ++tries) {
    display.reset(connectLoopback(port));
    if (!display.ok()) QThread::msleep(100);
  }
  std::string reply;
  auto ask = [&](const char* line) { return display.send(std::string(line) + '\r') && display.readLine(reply, 10000); };
  if (!ask("RS_DLS_CLIENT") || reply != "RS_DLS_SERVER" || !ask("RS_DLS_VERSION 1") || reply != "OK" ||
      !ask("SERVICE Bench\rPASSWORD bench") || reply != "OK") {
    finish();
    return state.SkipWithError("no logon at the display server");
  }
  std::string echoPort;
  if (!echo.waitForReadyRead(10000) || (echoPort = echo.readLine().trimmed().toStdString()).empty()) {
    finish();
    return state.SkipWithError("the echo did not start");
  }
  LineSocket bare(connectLoopback((unsigned short)std::stoi(echoPort)));

  int n = 0;
  auto text = [&] { return "SET_DLS Now playing: The Night Bus Home - The Quays #" + std::to_string(++n); };
  for (int i = 0; i < 200; ++i) roundTrip(display, text(), reply);  // the first drawings, the fonts
  std::vector<double> trips, floor;
  for (auto _ : state) {
    const std::string line = text();
    const double us = roundTrip(display, line, reply);
    if (us < 0 || reply != "OK") {
      finish();
      return state.SkipWithError("no OK for a text");
    }
    state.SetIterationTime(us / 1e6);
    trips.push_back(us);
    const double bareUs = roundTrip(bare, line, reply);
    if (bareUs < 0) {
      finish();
      return state.SkipWithError("the echo lost a line");
    }
    floor.push_back(bareUs);
  }
  finish();
  const double m = percentile(trips, 0.5), fm = percentile(floor, 0.5);
  state.counters["median_us"] = m;
  state.counters["p99_us"] = percentile(trips, 0.99);
  state.counters["echo_median_us"] = fm;
  state.counters["echo_p99_us"] = percentile(floor, 0.99);
  state.counters["median_ratio"] = fm > 0 ? m / fm : 0;
  state.counters["p99_ratio"] = percentile(floor, 0.99) > 0 ? percentile(trips, 0.99) / percentile(floor, 0.99) : 0;
}
BENCHMARK(BM_SetDlsRoundTripAtTheRealMuxgate)->UseManualTime()->Iterations(trips())->Unit(benchmark::kMicrosecond);

// The floor: "OK" for every CR-ended line of the one connection.
int runEcho() {
  unsigned short port = 0;
  const int listener = listenLoopback(0, &port);
  std::printf("%u\n", unsigned(port));
  std::fflush(stdout);
  LineSocket link(acceptWithin(listener, 30000));
  std::string line;
  while (link.readLine(line, 600000))
    if (!link.send("OK\r")) break;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--echo") return runEcho();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
