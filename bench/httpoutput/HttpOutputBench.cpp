// One update of an HTTP output to a local recording server (one GET, its answer read), beside
// libcurl's easy interface doing the same one request in-process against the same server: one
// easy handle kept from request to request, each request on a connection of its own, as the output
// sends them. The two are timed in turn in one run (which one goes first alternates), so that both
// see the same machine; the counters give the median of each and their ratio. The aim is that the
// output, with its event-loop driving of curl, stays within 1.5 times of the plain blocking call.
// Run: build/bench/httpoutput/httpoutput_bench
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../BenchSupport.h"
#include "../LoopbackSockets.h"
#include "outputs/http/cHTTPOutput.h"
#include "playout/PlayoutItem.h"
#include "service/OutputKinds.h"
#include "service/cKIVService.h"
#include "service/iKIVOutputCallback.h"

using namespace kestrune;

namespace {

// Takes each request whole, counts it and answers it, one connection after another.
class RecordingServer {
 public:
  RecordingServer() {
    // The output's port is a 16-bit signed number: a port it can hold.
    for (unsigned short port = 20000 + unsigned(::getpid()) % 10000; listener_ < 0; ++port)
      listener_ = bench::listenLoopback(port, &port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~RecordingServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  unsigned short port() const { return port_; }
  int requests() const { return requests_; }

 private:
  void serve() {
    static const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
    while (!stop_) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      ++requests_;
      ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::shutdown(fd, SHUT_WR);
      while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(fd);
    }
  }
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

struct CountingCallback : iKIVOutputCallback {
  int reports = 0;
  void UpdateStatusDisplay(iKIVOutput*) override { ++reports; }
};

std::unique_ptr<cKIVService> playingService() {
  auto service = std::make_unique<cKIVService>();
  auto item = PlayoutItem::create();
  item->itemType = 7;
  item->itemTitle = QStringLiteral("Caf\u00e9 Song");
  item->artistName[0] = QStringLiteral("A & B");
  service->SetCurrentItem(item);
  return service;
}

void BM_HttpOutputUpdateBesideCurlEasy(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  RecordingServer server;
  auto service = playingService();
  CountingCallback callback;
  cHTTPOutput out;
  out.ServerPort = qint16(server.port());
  out.StartOutput(&callback);
  // The same request the output sends.
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/?a=A+%26+B&t=Caf%E9+Song&l=&p=";
  auto discard = +[](char*, size_t size, size_t count, void*) { return size * count; };
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);

  auto programSample = [&]() -> double {
    const int before = callback.reports;
    const auto t0 = Clock::now();
    out.UpdateOutput(service.get(), updatemode::Forced);
    if (!bench::spinUntil([&] { return callback.reports > before; }) || out.StatusText() != QStringLiteral("OK"))
      return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  };
  auto floorSample = [&]() -> double {
    const auto t0 = Clock::now();
    if (curl_easy_perform(easy) != CURLE_OK) return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  };
  std::vector<double> program, floor;
  bool programFirst = true;
  for (auto _ : state) {
    double p = 0, f = 0;
    if (programFirst) {
      p = programSample();
      f = floorSample();
    } else {
      f = floorSample();
      p = programSample();
    }
    programFirst = !programFirst;
    if (p < 0 || f < 0) {
      state.SkipWithError(p < 0 ? ("no answer: " + out.StatusText().toStdString()).c_str() : "curl failed");
      break;
    }
    program.push_back(p);
    floor.push_back(f);
    state.SetIterationTime(p / 1e6);
  }
  curl_easy_cleanup(easy);
  const double pm = bench::median(program), fm = bench::median(floor);
  state.counters["program_us"] = pm;
  state.counters["curl_easy_us"] = fm;
  state.counters["ratio"] = fm > 0 ? pm / fm : 0;
  state.counters["requests"] = server.requests();
}
BENCHMARK(BM_HttpOutputUpdateBesideCurlEasy)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
