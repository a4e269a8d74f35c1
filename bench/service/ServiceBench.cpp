// The update engine's own cost: one update of 9 output types x 20 outputs that do no work of
// their own, with and without a listener on the progress signals (the service window).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "common/DebugLog.h"
#include "service/OutputRoles.h"
#include "service/cKIVService.h"

using namespace kestrune;

namespace {

// Times a service whose outputs only count their calls, so the measured cost is the service's own
// work around them. Each benchmark builds its own service, gives it 20 stub outputs per type, then
// repeats one entry point in the timed loop: a full update, a periodic update or the near-end
// send. The full update can also run with slots attached to the progress signals, which shows what
// delivering them adds. Filling, connecting and interval changes all have to be done before the
// loop starts.
class IdleOutput : public iKIVOutput, public iKIVEncoderOutput, public iKIVSerialOutput {
 public:
  explicit IdleOutput(qint32 type) : type_(type) {}
  QString SimpleTextFormat() const override { return {}; }
  void setSimpleTextFormat(const QString&) override {}
  bool StartOutput(iKIVOutputCallback*) override { return true; }
  bool StopOutput() override { return true; }
  // The counter starts at 0 and is raised before the comparison, so the first call gives 1 > 0 and
  // reports success, as do later ones.
  bool PrepareOutput(cKIVService*, qint32) override { return ++calls_ > 0; }
  bool UpdateOutput(cKIVService*, qint32) override { return ++calls_ > 0; }
  bool FinishOutput(cKIVService*, qint32) override { return ++calls_ > 0; }
  void SaveSettings(int, int) override {}
  bool ReadSettings(int, int) override { return true; }
  qint32 Status() const override { return 0; }
  qint32 outputType() const override { return type_; }
  QString GetShortTypeDescription() const override { return {}; }
  QString GetStatusString(qint32& c) const override {
    c = 0;
    return {};
  }
  QString GetInformationString() const override { return {}; }
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}
  bool SendHTTPRequest(const QString&) override { return ++calls_ > 0; }
  bool SendString(cKIVService*, const QString&) override { return ++calls_ > 0; }
  void TravelActivateFlag(cKIVService*) override { ++calls_; }
  void TravelClearFlag(cKIVService*) override { ++calls_; }

 private:
  qint32 type_;
  qint64 calls_ = 0;
};

void fill(cKIVService& service) {
  for (int type : kOutputTypesInUpdateOrder) {
    for (int i = 0; i < 20; ++i) {
      auto output = std::make_shared<IdleOutput>(type);
      // Each type has its own Add method and there is no default: an output of a type not listed
      // here would be dropped at the end of the pass, and the item count of 180 would no longer
      // hold.
      switch (type) {
        case outputtype::DAB:
          service.AddDABOutput(output);
          break;
        case outputtype::Encoder:
          service.AddEncoderOutput(output);
          break;
        case outputtype::Custom:
          service.AddCustomOutput(output);
          break;
        case outputtype::Serial:
          service.AddSerialOutput(output);
          break;
        case outputtype::KIVRelay:
          service.AddKIVRelayOutput(output);
          break;
        case outputtype::HTTP:
          service.AddHTTPOutput(output);
          break;
        case outputtype::FileFTP:
          service.AddFileFTPOutput(output);
          break;
        case outputtype::Twitter:
          service.AddTwitterOutput(output);
          break;
        case outputtype::Facebook:
          service.AddFacebookOutput(output);
          break;
      }
    }
  }
}

// Direct connections run the counting slots inside the emit, so their cost falls within the timed
// update. The counter is held by raw pointer and has to outlive the emissions.
void listen(cKIVService& service, qint64* seen) {
  auto pair = [seen](qint32, int) { ++*seen; };
  auto none = [seen] { ++*seen; };
  QObject::connect(&service, &cKIVService::OutputUpdateStarting, &service, pair, Qt::DirectConnection);
  QObject::connect(&service, &cKIVService::OutputUpdateUpdating, &service, pair, Qt::DirectConnection);
  QObject::connect(&service, &cKIVService::OutputUpdateUpdated, &service, pair, Qt::DirectConnection);
  QObject::connect(&service, &cKIVService::OutputUpdateFinished, &service, pair, Qt::DirectConnection);
  QObject::connect(&service, &cKIVService::UpdateStarted, &service, none, Qt::DirectConnection);
  QObject::connect(&service, &cKIVService::UpdateFinished, &service, none, Qt::DirectConnection);
}

void BM_UpdateNineTypesOfTwenty(benchmark::State& state) {
  setDebugMode(0);
  cKIVService service;
  fill(service);
  qint64 seen = 0;
  if (state.range(0)) listen(service, &seen);
  for (auto _ : state) service.UpdateOutputs(updatemode::NewInformation);
  benchmark::DoNotOptimize(seen);
  // 9 types x 20 outputs make 180 items per iteration, so the rate reads as outputs per second; it
  // has to change together with fill().
  state.SetItemsProcessed(state.iterations() * 180);
  state.SetLabel(state.range(0) ? "with listener" : "no listener");
}
BENCHMARK(BM_UpdateNineTypesOfTwenty)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PeriodicUpdateNothingDue(benchmark::State& state) {
  setDebugMode(0);
  cKIVService service;
  fill(service);
  // One full update runs untimed, so the periodic calls follow a completed one. The long interval
  // is then set for each type number from 1 up.
  service.UpdateOutputs(updatemode::NewInformation);
  for (int t = 1; t <= kNumberOutputTypes; ++t) service.setOutputUpdateInterval(t, 3600);
  for (auto _ : state) service.UpdateOutputs(updatemode::Periodic);
}
BENCHMARK(BM_PeriodicUpdateNothingDue)->Unit(benchmark::kNanosecond);

void BM_NearEndSend(benchmark::State& state) {
  setDebugMode(0);
  cKIVService service;
  fill(service);
  for (auto _ : state) service.CurrentItemNearEnd();
  // The 40 items counted per call equal two types' worth of outputs, 2 x 20.
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_NearEndSend)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
