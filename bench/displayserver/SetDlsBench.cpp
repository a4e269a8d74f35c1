// The SET_DLS to OK round trip at the display server's window IN THIS PROCESS (a stand-in for the
// program: requests paced 3 ms apart, so that a drawing never lies in the way of the next one),
// beside a bare loopback echo in the same run. The real program, with texts back to back, is
// measured by muxgate_program_bench. The window here is the real one (full mode, shown on the
// offscreen platform, scrolling), so each new text is also drawn; the echo is a QTcpServer on the
// same event loop that answers every line with "OK". The client is a plain blocking socket in a
// thread of its own, so that what the server does after its answer (drawing the new text) does
// not count as waiting for the answer; only the round trip is timed.
//
//   build/bench/displayserver/displayserver_setdls_bench
// Aim: the SET_DLS round trip within 1.5x of the echo (median).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../LoopbackSockets.h"
#include "dablink/Muxgate.h"
#include "displayserver/ServicesIni.h"
#include "displayserver/frmServer.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"

using namespace kestrune;

namespace {

quint16 gEchoPort = 0, gDisplayPort = 0;

// A blocking client of one TCP port on 127.0.0.1.
class Client {
 public:
  explicit Client(quint16 port) : fd_(kestrune::bench::connectLoopback(port)) {}
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // Sends the line with its CR and returns the reply up to its CR.
  std::string ask(const std::string& line) {
    const std::string out = line + '\r';
    if (::send(fd_, out.data(), out.size(), 0) != ssize_t(out.size())) return {};
    std::string reply;
    char c;
    while (::recv(fd_, &c, 1, 0) == 1) {
      if (c == '\r') return reply;
      reply += c;
    }
    return {};
  }

 private:
  int fd_ = -1;
};

// The round trips of `lines` (one each), paced, timed one by one; the median goes to a counter.
template <class NextLine>
void roundTrips(benchmark::State& state, Client& client, NextLine nextLine) {
  std::vector<double> micros;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const std::string line = nextLine();
    const auto start = std::chrono::steady_clock::now();
    const std::string reply = client.ask(line);
    const auto end = std::chrono::steady_clock::now();
    if (reply != "OK") {
      state.SkipWithError("no OK");
      return;
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    micros.push_back(seconds * 1e6);
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
  }
}

void BM_InProcessPaced_BareEcho(benchmark::State& state) {
  Client client(gEchoPort);
  if (!client.ok()) return state.SkipWithError("no echo server");
  int n = 0;
  roundTrips(state, client,
             [&] { return "SET_DLS Now playing: The Night Bus Home - The Quays #" + std::to_string(++n); });
}
BENCHMARK(BM_InProcessPaced_BareEcho)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_InProcessPaced_SetDlsToOk(benchmark::State& state) {
  Client client(gDisplayPort);
  if (!client.ok()) return state.SkipWithError("no display server");
  if (client.ask("RS_DLS_CLIENT") != "RS_DLS_SERVER" || client.ask("RS_DLS_VERSION 1") != "OK" ||
      client.ask("SERVICE Bench\rPASSWORD bench") != "OK")  // one answer for the two lines
    return state.SkipWithError("no logon");
  int n = 0;
  // Every text differs from the last, so every one is shown and drawn.
  roundTrips(state, client,
             [&] { return "SET_DLS Now playing: The Night Bus Home - The Quays #" + std::to_string(++n); });
}
BENCHMARK(BM_InProcessPaced_SetDlsToOk)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  QApplication app(argc, argv);
  ProgramIdentity identity;
  identity.exeName = QStringLiteral("Muxgate");
  identity.title = QStringLiteral("Muxgate");
  ProgramIdentity::set(identity);

  QFile ini(displayserver::ServicesIni::defaultPath());
  QDir().mkpath(QFileInfo(ini).absolutePath());
  if (!ini.open(QIODevice::WriteOnly)) return 2;
  ini.write(
      "[General]\r\nListenPort=4000\r\nServiceCount=1\r\n"
      "[Service1]\r\nName=Bench\r\nPassword=bench\r\nDefaultText=Kestrune FM - your station\r\n");
  ini.close();
  displayserver::frmServer window;
  window.model().setListenPortForTests(0);
  if (!window.start()) return 2;
  window.show();
  gDisplayPort = window.model().server().boundPort();

  QTcpServer echo;
  if (!echo.listen(QHostAddress::LocalHost, 0)) return 2;
  QObject::connect(&echo, &QTcpServer::newConnection, [&echo] {
    QTcpSocket* peer = echo.nextPendingConnection();
    peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(peer, &QIODevice::readyRead, [peer, buffer] {
      *buffer += peer->readAll();
      qsizetype end;
      while ((end = buffer->indexOf('\r')) >= 0) {
        peer->write("OK\r");
        peer->flush();
        buffer->remove(0, end + 1);
      }
    });
  });
  gEchoPort = echo.serverPort();

  benchmark::Initialize(&argc, argv);
  std::thread runner([&app] {
    benchmark::RunSpecifiedBenchmarks();
    QMetaObject::invokeMethod(
        &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  app.exec();
  runner.join();
  benchmark::Shutdown();
  return 0;
}
