// The time from an update of the service to the last byte of the IP/serial output's text at a
// TCP peer on loopback, beside the same bytes written by a bare QTcpSocket in the same run. The
// peer is a plain socket read by a thread of its own, so its arrival time does not depend on the
// program's message loop.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/DebugLog.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/ipserial/uComm3.h"
#include "platform/EventWait.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"

using namespace kestrune;

namespace {

qint64 nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Accepts one connection at a time and counts the bytes it reads.
class Peer {
 public:
  Peer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~Peer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  quint16 port() const { return port_; }
  qint64 received() const { return received_.load(); }
  // When the last read returned (steady clock, ns).
  qint64 lastArrivalNs() const { return lastArrival_.load(); }
  // Keeps the message loop running until `total` bytes have arrived.
  void waitFor(qint64 total) const {
    while (received_.load() < total) QCoreApplication::processEvents();
  }

 private:
  void run() {
    while (!stop_) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      char buffer[4096];
      ssize_t n;
      while ((n = ::recv(c, buffer, sizeof buffer, 0)) > 0) {
        lastArrival_ = nowNs();
        received_ += n;
      }
      ::close(c);
    }
  }
  int listener_ = -1;
  quint16 port_ = 0;
  std::atomic<qint64> received_{0};
  std::atomic<qint64> lastArrival_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Setup {
  Peer peer;
  cKIVService service;
  std::shared_ptr<cIPSerialOutput> output = std::make_shared<cIPSerialOutput>();
  qint64 textBytes = 0;

  Setup() {
    setDebugMode(0);
    auto item = PlayoutItem::create();
    item->itemType = itemtype::kSong;
    item->itemTitle = QStringLiteral("Night Bus");
    item->artistName[0] = QStringLiteral("The Drivers");
    service.SetCurrentItem(item);
    output->SerialMode = 1;
    output->SerialAddress = QStringLiteral("127.0.0.1:%1").arg(peer.port());
    output->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>"));
    output->AppendCharsFormat = QStringLiteral("{0D}{0A}");
    service.AddSerialOutput(output);
    output->StartOutput(nullptr);
    waitUntil([&] { return output->CommControl()->Connected(); }, 5000);
    textBytes = qint64(QByteArray("Night Bus by The Drivers\r\n").size());
  }
};

// Iteration time: from the call of UpdateOutputs to the peer's read of the last byte. The call
// itself returns a little later, once the link has reported the send complete (its wait checks
// every millisecond); "call_us" is its mean duration.
void BM_UpdateToLastByteAtPeer(benchmark::State& state) {
  Setup s;
  double callSeconds = 0;
  for (auto _ : state) {
    const qint64 target = s.peer.received() + s.textBytes;
    const qint64 start = nowNs();
    s.service.UpdateOutputs(updatemode::NewInformation);
    callSeconds += double(nowNs() - start) / 1e9;
    s.peer.waitFor(target);
    state.SetIterationTime(double(s.peer.lastArrivalNs() - start) / 1e9);
  }
  state.counters["call_us"] = benchmark::Counter(callSeconds * 1e6 / double(state.iterations()));
  state.SetBytesProcessed(state.iterations() * s.textBytes);
}
BENCHMARK(BM_UpdateToLastByteAtPeer)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same bytes written by a bare QTcpSocket: from write to the peer's read of the last byte.
void BM_BareQTcpSocketWrite(benchmark::State& state) {
  Peer peer;
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
  socket.waitForConnected(5000);
  socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  const QByteArray text("Night Bus by The Drivers\r\n");
  for (auto _ : state) {
    const qint64 target = peer.received() + text.size();
    const qint64 start = nowNs();
    socket.write(text);
    socket.flush();
    peer.waitFor(target);
    state.SetIterationTime(double(peer.lastArrivalNs() - start) / 1e9);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_BareQTcpSocketWrite)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
