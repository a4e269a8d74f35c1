// What hostile bytes cost where they arrive: a DAB output's listening service (the DAB link
// server) beside a service's control port, for the same bytes, per hostile megabyte.
//
//   build/bench/hostile/hostile_bench
//
// Each iteration a fresh connection sends one megabyte of random bytes or of NUL lines (a NUL and
// a CR, over and over), then a question that the port answers; the iteration ends when that
// answer is back. With busy:1 the serving thread shares its processor with a thread that spins,
// as on a machine where other programs keep every processor busy. The peer drops what it is answered meanwhile, so a
// port that answers every line is not ended for answers left unread and each megabyte costs the same. Meanwhile another
// service on the same event loop is asked VERSION? every millisecond from a thread of its own.
//
// Time: the processor time of the thread that serves the ports, per megabyte (cpu_ms_per_MB).
// Counters: wall_ms_per_MB, from the first byte to the answer after the last; version_ms median
// and max, how long the other service took to answer meanwhile.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "controllink/uNetControlServer.h"
#include "dablink/Muxgate.h"

#include "../BenchSupport.h"
#include "../LoopbackSockets.h"

using namespace kestrune;
using bench::spinUntil;

namespace {

enum Port { ListeningService, ControlPort };
enum Kind { RandomBytes, NulLines };

constexpr int kMegabyte = 1 << 20;

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

std::string hostileMegabyte(Kind kind) {
  std::string bytes;
  bytes.reserve(kMegabyte);
  if (kind == NulLines) {
    while (bytes.size() < size_t(kMegabyte)) bytes.append("\0\r", 2);
    return bytes;
  }
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> byte(0, 255);
  while (bytes.size() < size_t(kMegabyte)) bytes.push_back(char(byte(random)));
  return bytes;
}

// Asks the other service VERSION? every millisecond (or as soon as it has answered, when it takes
// longer), and keeps how long each answer took. Paced, so that its own answers cost the serving
// thread next to nothing beside the hostile bytes.
class Asker {
 public:
  explicit Asker(quint16 port) : socket_(bench::connectLoopback(port)) {
    thread_ = std::thread([this] { run(); });
  }
  ~Asker() {
    stop_ = true;
    thread_.join();
  }
  std::vector<double> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(ms_, {});
  }

 private:
  void run() {
    std::string line;
    while (!stop_ && socket_.ok()) {
      const auto start = std::chrono::steady_clock::now();
      if (!socket_.send("VERSION?\r\n")) return;
      do {
        if (!socket_.readLine(line, 10000)) return;
      } while (line.rfind("-Version", 0) != 0);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ms_.push_back(ms);
      }
      std::this_thread::sleep_until(start + std::chrono::milliseconds(1));
    }
  }
  bench::LineSocket socket_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<double> ms_;
  std::thread thread_;
};

// Keeps the calling thread on the processor it is on, and a thread beside it there that spins.
class BusyNeighbour {
 public:
  BusyNeighbour() {
    CPU_ZERO(&one_);
    CPU_SET(sched_getcpu(), &one_);
    pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_);
    pthread_setaffinity_np(pthread_self(), sizeof one_, &one_);
    thread_ = std::thread([this] {
      pthread_setaffinity_np(pthread_self(), sizeof one_, &one_);
      while (!stop_.load(std::memory_order_relaxed)) {
      }
    });
  }
  ~BusyNeighbour() {
    stop_ = true;
    thread_.join();
    pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
  }

 private:
  cpu_set_t one_{}, saved_{};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One hostile connection: the megabyte and the question from one thread, the answers read and
// dropped by another until the question's answer has come.
bool sendHostile(quint16 port, const std::string& bytes, const std::string& question, const std::string& answer) {
  bench::LineSocket socket(bench::connectLoopback(port));
  if (!socket.ok()) return false;
  std::atomic<bool> answered{false};
  std::thread reader([&] {
    std::string tail;
    char chunk[65536];
    while (bench::readable(socket.fd(), 30000)) {
      const ssize_t n = ::recv(socket.fd(), chunk, sizeof chunk, 0);
      if (n <= 0) break;
      tail.append(chunk, size_t(n));
      if (tail.find(answer) != std::string::npos) {
        answered = true;
        break;
      }
      tail.erase(0, tail.size() > answer.size() ? tail.size() - answer.size() : 0);
    }
    // Wakes the event loop of the thread that waits for this.
    QMetaObject::invokeMethod(
        qApp, [] {}, Qt::QueuedConnection);
  });
  bool sent = true;
  for (size_t at = 0; sent && at < bytes.size();) {
    const ssize_t n = ::send(socket.fd(), bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    sent = n > 0;
    at += size_t(std::max<ssize_t>(n, 0));
  }
  sent = sent && socket.send(question);
  spinUntil([&] { return answered.load(); }, 60000);
  ::shutdown(socket.fd(), SHUT_RDWR);
  reader.join();
  return sent && answered;
}

void BM_HostileMegabyte(benchmark::State& state) {
  const auto port = Port(state.range(0));
  const auto kind = Kind(state.range(1));
  std::optional<BusyNeighbour> neighbour;
  if (state.range(2)) neighbour.emplace();
  Muxgate listening;
  listening.setListenPort(0);
  listening.AddService(QStringLiteral("Relay In"), QStringLiteral("secret"), QString());
  uNetControlServer control, other;
  if (!listening.Listen() || !control.Listen(0) || !other.Listen(0)) {
    state.SkipWithError("cannot listen");
    return;
  }
  const quint16 target = port == ListeningService ? listening.boundPort() : control.boundPort();
  // A question of each wire that the port answers, on a line of its own after the bytes.
  const std::string question = port == ListeningService ? "\rRS_DLS_CLIENT\r" : "\r\nVERSION?\r\n";
  const std::string answer = port == ListeningService ? "RS_DLS_SERVER\r" : "-Version";
  const std::string bytes = hostileMegabyte(kind);
  Asker asker(other.boundPort());
  spinUntil([] { return false; }, 100);  // the asker's connection taken in
  asker.take();
  double cpuMs = 0, wallMs = 0;
  for (auto _ : state) {
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = threadCpuMs();
    if (!sendHostile(target, bytes, question, answer)) {
      state.SkipWithError("the port did not answer after the bytes");
      return;
    }
    const double cpu = threadCpuMs() - cpu0;
    cpuMs += cpu;
    wallMs += double(wall.nsecsElapsed()) / 1e6;
    state.SetIterationTime(cpu / 1e3);
  }
  const std::vector<double> ms = asker.take();
  state.counters["cpu_ms_per_MB"] = cpuMs / double(state.iterations());
  state.counters["wall_ms_per_MB"] = wallMs / double(state.iterations());
  state.counters["version_ms_median"] = bench::median(ms);
  state.counters["version_ms_max"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  state.counters["version_answers"] = double(ms.size());
}
// Side by side: each kind, on a free and on a busy processor, at the listening service and then
// at the control port.
void sideBySide(benchmark::internal::Benchmark* b) {
  for (int busy : {0, 1})
    for (int kind : {RandomBytes, NulLines})
      for (int port : {ListeningService, ControlPort}) b->Args({port, kind, busy});
}
BENCHMARK(BM_HostileMegabyte)
    ->ArgNames({"port", "kind", "busy"})
    ->Apply(sideBySide)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
