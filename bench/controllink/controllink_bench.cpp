// Controller link on loopback, beside a bare QTcpSocket pair in the same run:
//  - OneWay: from the client's SendToServer to the server's MessageFromController, against a bare
//    socket's write to the peer's readyRead holding the whole line;
//  - RoundTrip: the same line sent back by the server (SendToController) to the client's
//    MessageFromServer, against a bare echo.
//
//   build/bench/controllink/controllink_bench
// Aim: the link within 2x of the bare socket.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "controllink/uNetControlClient.h"
#include "controllink/uNetControlServer.h"
#include "platform/CodePage.h"

#include "../BenchSupport.h"

using namespace kestrune;
using bench::spinUntil;

namespace {

// An items-list line of the size a playout system sends.
const QString kLine = QStringLiteral(
    "SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"LOG-2026-12-18/0042\" ItemType=\"7\" ItemTitle=\"Night Bus{2C} "
    "{22}Home{22}\" ArtistName_1=\"Ana Rios\" ArtistName_2=\"The Quays\" ItemNumber=\"42\" ItemDate=\"2026-12-18\" "
    "EstimatedStartDateTime=\"2026-12-18T14:03:07.250Z\" ScheduledLength=\"213.1\" CartNumber=\"S1234\"");

// A logged-on client and its server; `echo` makes the server send every line back.
struct Link {
  uNetControlServer server;
  uNetControlClient client;
  int received = 0, echoed = 0;

  explicit Link(bool echo) {
    QObject::connect(&server, &uNetControlServer::MessageFromController, [this, echo](const QString& line) {
      ++received;
      if (echo) server.SendToController(line);
    });
    QObject::connect(&client, &uNetControlClient::MessageFromServer, [this](const QString&) { ++echoed; });
  }
  bool start() {
    if (!server.Listen(0)) return false;
    client.Connect(QStringLiteral("127.0.0.1"), server.boundPort(), 1, 1, QStringLiteral("bench"));
    return spinUntil([this] { return client.State() == 3; });
  }
};

// A bare socket pair; the accepting side counts whole lines and, with `echo`, sends each back.
struct BarePair {
  QTcpServer listener;
  QTcpSocket client;
  QTcpSocket* peer = nullptr;
  QByteArray peerBuffer, clientBuffer;
  int received = 0, echoed = 0;

  bool start(bool echo) {
    if (!listener.listen(QHostAddress::LocalHost, 0)) return false;
    QObject::connect(&listener, &QTcpServer::newConnection, [this, echo] {
      peer = listener.nextPendingConnection();
      peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      QObject::connect(peer, &QIODevice::readyRead, [this, echo] {
        peerBuffer += peer->readAll();
        qsizetype end;
        while ((end = peerBuffer.indexOf("\r\n")) >= 0) {
          ++received;
          if (echo) peer->write(peerBuffer.left(end + 2));
          peerBuffer.remove(0, end + 2);
        }
      });
    });
    QObject::connect(&client, &QIODevice::readyRead, [this] {
      clientBuffer += client.readAll();
      qsizetype end;
      while ((end = clientBuffer.indexOf("\r\n")) >= 0) {
        ++echoed;
        clientBuffer.remove(0, end + 2);
      }
    });
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return spinUntil([this] { return peer && client.state() == QAbstractSocket::ConnectedState; });
  }
  void send(const QByteArray& bytes) {
    client.write(bytes);
    client.flush();
  }
};

void BM_LinkOneWay(benchmark::State& state) {
  Link link(false);
  if (!link.start()) return state.SkipWithError("no link");
  for (auto _ : state) {
    const int want = link.received + 1;
    link.client.SendToServer(kLine);
    if (!spinUntil([&] { return link.received >= want; })) return state.SkipWithError("line lost");
  }
}

void BM_BareOneWay(benchmark::State& state) {
  BarePair pair;
  if (!pair.start(false)) return state.SkipWithError("no pair");
  const QByteArray bytes = codepage::fromUnicode(kLine) + "\r\n";
  for (auto _ : state) {
    const int want = pair.received + 1;
    pair.send(bytes);
    if (!spinUntil([&] { return pair.received >= want; })) return state.SkipWithError("line lost");
  }
}

void BM_LinkRoundTrip(benchmark::State& state) {
  Link link(true);
  if (!link.start()) return state.SkipWithError("no link");
  for (auto _ : state) {
    const int want = link.echoed + 1;
    link.client.SendToServer(kLine);
    if (!spinUntil([&] { return link.echoed >= want; })) return state.SkipWithError("line lost");
  }
}

void BM_BareEcho(benchmark::State& state) {
  BarePair pair;
  if (!pair.start(true)) return state.SkipWithError("no pair");
  const QByteArray bytes = codepage::fromUnicode(kLine) + "\r\n";
  for (auto _ : state) {
    const int want = pair.echoed + 1;
    pair.send(bytes);
    if (!spinUntil([&] { return pair.echoed >= want; })) return state.SkipWithError("line lost");
  }
}

BENCHMARK(BM_BareOneWay)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinkOneWay)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareEcho)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinkRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root;  // no real settings touched
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  QCoreApplication app(argc, argv);
  codepage::setCurrent(1252);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
