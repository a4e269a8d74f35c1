// The main road through the real program, measured from outside: a SET_CURRENT_ITEM line sent by a
// controller to the program's control server, until its SET_DLS reaches a recording DAB text
// server (this program, answering as one). The program is olvanekiv4 itself, started with a
// private machine root holding one service (controller source, InstantUpdate set) with one DAB
// output, and with one DAB output and nine local File outputs; its service window is the real one
// (offscreen, or on $DISPLAY when set). Each line is timed beside a bare relay of the same line
// over the same loopback (this program started again with --relay: read, write, nothing else),
// one sample of each in turn, paced (ROAD_PACE_MS, default 30 ms between two lines to the
// program, as a busy playout system sends them at most). The relay's sample waits until the
// program has written every page of the line (with File outputs: they are written after the DAB
// text goes) and has then stopped working (its threads took no CPU for 2 ms), so that the floor
// is never timed beside the program's own work.
//
// Counters: median_us and p99_us of the program, floor_median_us and floor_p99_us of the relay,
// their ratios, and cpu_us_per_line: the program's CPU time over the timed lines, per line.
// ROAD_SAMPLES names a file that receives every sample, the program's and the relay's, in order;
// ROAD_PROGRAM another build of the program to measure (an older one, for a before and after).
//
//   build/bench/road/road_bench        (ROAD_LINES sets the number of lines, default 2000)
// BM_ItemsListLineToSetDls sends items lists instead ("SET LOG CURRENTITEMS," and 51 items of
// about 1.1 KB, a quarter as many lines), to the program with one DAB output.
// Aim: median within 5x and p99 within 10x of the relay; under 1 ms of CPU per line with the
// window shown on an X display (DISPLAY=:n).
//
// The control server listens only on 6901 to 6920: the machine-wide lock of the controller tests
// is taken for the run.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "../LoopbackSockets.h"
#include "common/RegistryTools.h"
#include "outputs/dab/cDABOutput.h"
#include "outputs/file/cFileOutput.h"
#include "outputs/file/cFileParameters.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "playout/CartStore.h"
#include "playout/PlayoutCart.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"

using namespace kestrune;
using namespace kestrune::bench;
using Clock = std::chrono::steady_clock;

namespace {

const QString kProfile = QStringLiteral("Bench");
constexpr int kCarts = 50;

int envNumber(const char* name, int fallback) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok && v > 0 ? v : fallback;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// User and system CPU time of a process, in microseconds.
double cpuMicros(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  const auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(all.substr(close + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;  // fields 3 to 13
  double utime = 0, stime = 0;
  fields >> utime >> stime;
  return (utime + stime) * 1e6 / double(::sysconf(_SC_CLK_TCK));
}

// The CPU time of all of a process's threads so far, in nanoseconds.
double cpuNanos(qint64 pid) {
  double sum = 0;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
    if (f.open(QIODevice::ReadOnly)) sum += f.readAll().split(' ').value(0).toDouble();
  }
  return sum;
}

// One line, with a cart that the store holds, as a playout system sends it.
std::string itemLine(int n) {
  char line[512];
  std::snprintf(line, sizeof line,
                "SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"LOG-2026-12-18/%d\" ItemType=\"7\" "
                "ItemTitle=\"Night Bus %d\" ArtistName_1=\"The Rovers\" CartNumber=\"C%03d\" ScheduledLength=\"185\"",
                n, n, n % kCarts + 1);
  return line;
}

// An items list as a playout system sends it: "SET LOG CURRENTITEMS," and 51 item texts of about
// 1.1 KB each (the current item, then next items 1 to 50), the current one numbered `n`.
std::string itemsListLine(int n) {
  const std::string notes(900, 'n');
  std::string line = "SET LOG CURRENTITEMS";
  for (int k = 0; k <= 50; ++k) {
    char item[512];
    std::snprintf(item, sizeof item,
                  ",AppVer=\"4.0\" Reference=\"LOG-2026-12-18/%d-%d\" ItemType=\"7\" ItemTitle=\"%s %d\" "
                  "ArtistName_1=\"The Rovers\" CartNumber=\"C%03d\" ScheduledLength=\"185\" Notes=\"",
                  n, k, k == 0 ? "Night Bus" : "Later Bus", k == 0 ? n : n + k, (n + k) % kCarts + 1);
    line += item;
    line += notes;
    line += '"';
  }
  return line;
}

// The program's machine root: one service with a DAB output on `dabPort` and `files` local pages.
void seed(const QString& root, int controlPort, quint16 dabPort, int files) {
  qputenv("KESTRUNE_ROOT", root.toUtf8());
  Registry::resetInstance();
  codepage::reload();
  setProfileName(kProfile);
  setServicesKey(CurrentServicesKey(kProfile));
  RegistryTools::WriteLong(RegistryTools::HKEY_LOCAL_MACHINE, ServicesKey(), QStringLiteral("NumberServices"), 1);
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1), QStringLiteral("ServiceName"),
                             QStringLiteral("Road"));
  cKIVService service;
  service.LoadService(1);
  service.InfoSourceType = 0;
  service.OlvaneTCPControlPort = qint16(controlPort);
  service.InstantUpdate = true;
  auto dab = std::make_shared<cDABOutput>();
  dab->ServerName = QStringLiteral("127.0.0.1");
  dab->ServerPort = dabPort;
  dab->ServiceName = QStringLiteral("Road");
  dab->ServicePassword = QStringLiteral("road");
  dab->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE> - <KIV_NOW_ARTISTNAMES>"));
  service.AddDABOutput(dab);
  QDir().mkpath(root + QStringLiteral("/pages"));
  const QString tpl = root + QStringLiteral("/pages/page.tpl");
  QFile page(tpl);
  page.open(QIODevice::WriteOnly);
  page.write(
      "<HTML><BODY>\r\n<P>Now: <KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES></P>\r\n"
      "<P>Next: <KIV_NEXT1_ITEMTITLE></P>\r\n<P>Before: <KIV_PREVIOUS1_ITEMTITLE></P>\r\n</BODY></HTML>\r\n");
  page.close();
  for (int n = 1; n <= files; ++n) {
    auto output = std::make_shared<cFileOutput>();
    auto file = std::make_shared<cFileParameters>();
    file->setSourceFileName(tpl);
    file->setDestinationFileName(root + QStringLiteral("/pages/page%1.html").arg(n));
    output->AddUpdateFile(file);
    service.AddFileFTPOutput(output);
  }
  service.StoreServiceInformation();
  CartStore carts(joinPath(root, QStringLiteral("Playout/Data/Carts.sqlite")));
  for (int n = 1; n <= kCarts; ++n) {
    PlayoutCart cart;
    cart.number = QStringLiteral("C%1").arg(n, 3, 10, QLatin1Char('0'));
    cart.itemTitle = QStringLiteral("Night Bus");
    carts.store(cart);
  }
}

// The recording DAB text server: answers as the display server does and reports the text of each
// SET_DLS line it receives.
class Recorder {
 public:
  explicit Recorder(int fd) : link_(fd) {}
  bool ok() const { return link_.ok(); }
  // Serves the link until a SET_DLS line whose text holds `want` has come (any SET_DLS when empty)
  // or until the logon has been answered (`logon`). False at the deadline.
  bool serveUntil(const std::string& want, int ms, bool logon = false) {
    std::string line;
    while (link_.readLine(line, ms)) {
      if (line == "RS_DLS_CLIENT") {
        link_.send("RS_DLS_SERVER\r");
      } else if (line.rfind("SERVICE ", 0) == 0) {
        // answered with the password line
      } else if (line.rfind("SET_DLS ", 0) == 0) {
        link_.send("OK\r");
        if (!logon && line.find(want) != std::string::npos) return true;
      } else {
        link_.send("OK\r");
        if (logon && line.rfind("PASSWORD ", 0) == 0) return true;
      }
    }
    return false;
  }

 private:
  LineSocket link_;
};

int freeControlPort() {
  for (int port = 20; port >= 1; --port) {
    const int fd = listenLoopback(quint16(6900 + port));
    if (fd >= 0) {
      ::close(fd);
      return port;
    }
  }
  return 0;
}

void roadRun(benchmark::State& state, int files, bool itemsList) {
  state.SetLabel(itemsList ? "1 DAB output, items lists of 51 items"
                           : (files ? "1 DAB + 9 local File outputs" : "1 DAB output"));
  QLockFile portsLock(QDir::temp().filePath(QStringLiteral("kestrune-control-ports.lock")));
  portsLock.setStaleLockTime(0);
  if (!portsLock.tryLock(300000)) return state.SkipWithError("the control ports stayed locked");
  const int controlPort = freeControlPort();
  if (!controlPort) return state.SkipWithError("no free control port in 6901 to 6920");

  QTemporaryDir root;
  quint16 dabPort = 0, floorPort = 0;
  const int dabListener = listenLoopback(0, &dabPort);
  const int floorListener = listenLoopback(0, &floorPort);
  seed(root.path(), controlPort, dabPort, files);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KESTRUNE_ROOT"), root.path());
  if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.setStandardErrorFile(qEnvironmentVariable("ROAD_PROGRAM_STDERR", QProcess::nullDevice()));
  program.start(qEnvironmentVariable("ROAD_PROGRAM", QStringLiteral(OLVANEKIV4_PROGRAM)),
                {QStringLiteral("/Profile=") + kProfile, QStringLiteral("/NOPREVCHECK")});
  QProcess relay;
  relay.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--relay"), QString::number(floorPort)});
  auto finish = [&] {
    if (program.state() != QProcess::NotRunning) {
      ::kill(pid_t(program.processId()), SIGTERM);
      if (!program.waitForFinished(20000)) program.kill();
    }
    relay.kill();
    relay.waitForFinished(5000);
    ::close(dabListener);
    ::close(floorListener);
  };

  Recorder dab(acceptWithin(dabListener, 30000));
  if (!dab.ok() || !dab.serveUntil({}, 15000, true)) {
    finish();
    return state.SkipWithError("the DAB output did not log on");
  }
  LineSocket controller;
  for (int tries = 0; tries < 300 && !controller.ok(); ++tries) {
    controller.reset(connectLoopback(quint16(6900 + controlPort)));
    if (!controller.ok()) QThread::msleep(100);
  }
  std::string reply;
  if (!controller.send("NET_CONTROL_LOGON road bench\r\n") || !controller.readLine(reply, 10000) ||
      reply != "NET_CONTROL_GRANTED") {
    finish();
    return state.SkipWithError("no control of the service");
  }
  std::string relayPort;
  if (!relay.waitForReadyRead(10000) || (relayPort = relay.readLine().trimmed().toStdString()).empty()) {
    finish();
    return state.SkipWithError("the relay did not start");
  }
  LineSocket floorIn(connectLoopback(quint16(std::stoi(relayPort))));
  LineSocket floorOut(acceptWithin(floorListener, 10000));
  if (!floorIn.ok() || !floorOut.ok()) {
    finish();
    return state.SkipWithError("the relay did not connect");
  }

  const auto pace = std::chrono::milliseconds(envNumber("ROAD_PACE_MS", 30));
  int n = 0;
  auto programSample = [&](std::vector<double>* into) {
    ++n;
    const std::string line = itemsList ? itemsListLine(n) : itemLine(n);
    const std::string want = "Night Bus " + std::to_string(n) + " - ";
    const auto start = Clock::now();
    if (!controller.send(line + "\r\n") || !dab.serveUntil(want, 10000)) return -1.0;
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (into) into->push_back(us);
    return us;
  };
  // Until every page shows line n (untimed).
  auto programDone = [&] {
    const QByteArray want = "Now: Night Bus " + QByteArray::number(n) + " by";
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (int page = 1; page <= files; ++page) {
      for (;;) {
        QFile f(root.path() + QStringLiteral("/pages/page%1.html").arg(page));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(want)) break;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    // Then until the program's threads have taken no CPU for 2 ms.
    for (double before = cpuNanos(program.processId());;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const double now = cpuNanos(program.processId());
      if (now == before) return true;
      if (Clock::now() > deadline) return false;
      before = now;
    }
  };
  auto floorSample = [&](std::vector<double>& into) {
    const std::string line = itemsList ? itemsListLine(n) : itemLine(n);
    std::string back;
    const auto start = Clock::now();
    if (!floorIn.send(line + "\r\n") || !floorOut.readLine(back, 10000) || back != line) return false;
    into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    return true;
  };
  for (int i = 0; i < 20; ++i) {  // the first updates: daily log opened, pages made
    if (programSample(nullptr) < 0) {
      finish();
      return state.SkipWithError("no SET_DLS for a line");
    }
    std::this_thread::sleep_for(pace);
  }

  std::vector<double> road, floor;
  const double cpuBefore = cpuMicros(program.processId());
  for (auto _ : state) {
    const double us = programSample(&road);
    if (us < 0) {
      finish();
      return state.SkipWithError("no SET_DLS for a line");
    }
    state.SetIterationTime(us / 1e6);
    if (!programDone()) {
      finish();
      return state.SkipWithError("the program did not finish a line's work");
    }
    std::this_thread::sleep_for(pace / 2);
    if (!floorSample(floor)) {
      finish();
      return state.SkipWithError("the relay lost a line");
    }
    std::this_thread::sleep_for(pace / 2);
  }
  const double cpu = cpuMicros(program.processId()) - cpuBefore;
  finish();
  if (const QString dump = qEnvironmentVariable("ROAD_SAMPLES"); !dump.isEmpty()) {
    // One line per sample, in the order taken: the program's and the relay's microseconds.
    std::ofstream out(dump.toStdString());
    for (size_t i = 0; i < road.size() && i < floor.size(); ++i) out << road[i] << ' ' << floor[i] << '\n';
  }
  const double m = percentile(road, 0.5), p = percentile(road, 0.99);
  const double fm = percentile(floor, 0.5), fp = percentile(floor, 0.99);
  state.counters["median_us"] = m;
  state.counters["p99_us"] = p;
  state.counters["floor_median_us"] = fm;
  state.counters["floor_p99_us"] = fp;
  state.counters["median_ratio"] = fm > 0 ? m / fm : 0;
  state.counters["p99_ratio"] = fp > 0 ? p / fp : 0;
  state.counters["cpu_us_per_line"] = road.empty() ? 0 : cpu / double(road.size());
}
void BM_ControllerLineToSetDls(benchmark::State& state) { roadRun(state, int(state.range(0)), false); }
void BM_ItemsListLineToSetDls(benchmark::State& state) { roadRun(state, 0, true); }

BENCHMARK(BM_ControllerLineToSetDls)
    ->Arg(0)
    ->Arg(9)
    ->UseManualTime()
    ->Iterations(envNumber("ROAD_LINES", 2000))
    ->Unit(benchmark::kMicrosecond);
// The items-list mode: the same road with lines of about 56 KB.
BENCHMARK(BM_ItemsListLineToSetDls)
    ->UseManualTime()
    ->Iterations(envNumber("ROAD_LINES", 2000) / 4)
    ->Unit(benchmark::kMicrosecond);

// The floor: every byte from the one connection goes on to `target` as it comes.
int runRelay(quint16 target) {
  quint16 port = 0;
  const int listener = listenLoopback(0, &port);
  std::printf("%u\n", unsigned(port));
  std::fflush(stdout);
  const int in = acceptWithin(listener, 30000);
  const int out = connectLoopback(target);
  if (in < 0 || out < 0) return 1;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::recv(in, chunk, sizeof chunk, 0);
    if (n <= 0 || ::send(out, chunk, size_t(n), MSG_NOSIGNAL) != n) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--relay") return runRelay(quint16(std::stoi(argv[2])));
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
