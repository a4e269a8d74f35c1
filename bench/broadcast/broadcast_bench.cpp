// The DAB output's part of the road of one item, on loopback, through a STAND-IN window, beside a
// bare socket round trip measured in the same run. The whole road through the real program and
// its real service window is bench/road (road_bench); this one only isolates the output, the
// service's update engine and the links from everything the window does.
//  - StandInWindow_ControllerLineToSetDls: from a SET_CURRENT_ITEM line arriving from the
//    controller (the control server's MessageFromController) to the SET_DLS line arriving at the
//    DAB text server (the server control's SetDLS event). In between runs what a service window does for a
//    service with InstantUpdate set: the item is built from its text form, made current and the
//    outputs updated at once in mode 1. The window here is a stand-in of a few lines; the DAB
//    output, the service's update engine, the renderer, the daily log and both links are real.
//  - BareRoundTrip: a line written on a bare QTcpSocket pair and echoed back.
// Both report the median and the 99th percentile in microseconds (counters median_us, p99_us).
//
//   build/bench/broadcast/broadcast_bench
// Aim: p99 of StandInWindow_ControllerLineToSetDls under 1 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "controllink/uNetControlClient.h"
#include "controllink/uNetControlServer.h"
#include "dablink/Muxgate.h"
#include "outputs/dab/cDABOutput.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"

#include "../BenchSupport.h"

using namespace kestrune;
using bench::spinUntil;
using Clock = std::chrono::steady_clock;

namespace {

void report(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["max_us"] = us.back();
}

double microsecondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

QString itemLine(int n) {
  auto item = PlayoutItem::create();
  item->itemType = 7;
  item->itemTitle = QStringLiteral("Night Bus %1").arg(n);
  item->artistName[0] = QStringLiteral("The Rovers");
  item->reference = QStringLiteral("LOG-2026-12-18/%1").arg(n);
  return QStringLiteral("SET_CURRENT_ITEM ") + item->toText();
}

void BM_StandInWindow_ControllerLineToSetDls(benchmark::State& state) {
  QTemporaryDir logs;
  Muxgate dabServer;
  dabServer.setListenPort(0);
  dabServer.AddService(QStringLiteral("Kestrune FM"), QStringLiteral("secret"), QStringLiteral("Kestrune FM"));
  if (!dabServer.Listen()) return state.SkipWithError("the DAB server cannot listen");

  cKIVService service;
  service.ServiceName = QStringLiteral("Kestrune FM");
  service.LoggingPath = logs.path();
  service.InstantUpdate = true;
  auto output = std::make_shared<cDABOutput>();
  output->ServerName = QStringLiteral("127.0.0.1");
  output->ServerPort = dabServer.boundPort();
  output->ServiceName = QStringLiteral("Kestrune FM");
  output->ServicePassword = QStringLiteral("secret");
  service.AddDABOutput(output);
  output->StartOutput(nullptr);
  if (!spinUntil([&] { return output->Status() == 4; })) return state.SkipWithError("no logon");

  // The stand-in window: the item of a SET_CURRENT_ITEM line becomes current and, InstantUpdate
  // being set, the outputs are updated at once.
  uNetControlServer window;
  Clock::time_point lineArrived, textArrived;
  bool arrived = false;
  QObject::connect(&window, &uNetControlServer::MessageFromController, [&](const QString& line) {
    lineArrived = Clock::now();
    auto item = PlayoutItem::create();
    item->fromText(line.mid(int(sizeof("SET_CURRENT_ITEM"))), 0);
    service.SetCurrentItem(item);
    if (service.InstantUpdate) service.UpdateOutputs(updatemode::NewInformation);
  });
  QObject::connect(&dabServer, &Muxgate::SetDLS, [&](const QString&, const QString&) {
    textArrived = Clock::now();
    arrived = true;
  });
  if (!window.Listen(0)) return state.SkipWithError("the control server cannot listen");
  uNetControlClient playout;
  playout.Connect(QStringLiteral("127.0.0.1"), window.boundPort(), 1, 1, QStringLiteral("bench"));
  if (!spinUntil([&] { return playout.State() == 3; })) return state.SkipWithError("no controller");

  std::vector<double> us;
  int n = 0;
  for (auto _ : state) {
    arrived = false;
    playout.SendToServer(itemLine(++n));
    if (!spinUntil([&] { return arrived; })) return state.SkipWithError("no SET_DLS");
    us.push_back(microsecondsBetween(lineArrived, textArrived));
  }
  report(state, us);
  output->StopOutput();
}

void BM_BareRoundTrip(benchmark::State& state) {
  QTcpServer listener;
  if (!listener.listen(QHostAddress::LocalHost, 0)) return state.SkipWithError("cannot listen");
  QTcpSocket client;
  QTcpSocket* peer = nullptr;
  QObject::connect(&listener, &QTcpServer::newConnection, [&] {
    peer = listener.nextPendingConnection();
    peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QObject::connect(peer, &QIODevice::readyRead, [&] { peer->write(peer->readAll()); });
  });
  client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
  client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  if (!spinUntil([&] { return peer && client.state() == QAbstractSocket::ConnectedState; }))
    return state.SkipWithError("no pair");
  const QByteArray line = itemLine(1).toLatin1() + "\r\n";
  QByteArray back;
  QObject::connect(&client, &QIODevice::readyRead, [&] { back += client.readAll(); });
  std::vector<double> us;
  for (auto _ : state) {
    back.clear();
    const Clock::time_point sent = Clock::now();
    client.write(line);
    client.flush();
    if (!spinUntil([&] { return back.size() >= line.size(); })) return state.SkipWithError("echo lost");
    us.push_back(microsecondsBetween(sent, Clock::now()));
  }
  report(state, us);
}

}  // namespace

BENCHMARK(BM_StandInWindow_ControllerLineToSetDls)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
