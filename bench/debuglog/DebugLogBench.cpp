// WriteDebugLine at mode 10 (memory columns on), the file opened and closed for every line.
// Run: build/bench/debuglog/debuglog_bench
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "common/DebugLog.h"
#include "platform/Registry.h"

namespace {

// Times WriteDebugLine with the debug mode equal to the 10 passed with the line, then with the
// mode below it; the first benchmark points KESTRUNE_ROOT at a temporary folder before resetting
// the registry and log state, so that neither keeps what was set up under an earlier root.
void BM_WriteDebugLineMode10(benchmark::State& state) {
  QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  kestrune::Registry::resetInstance();
  kestrune::resetDebugLogState();
  kestrune::setDebugMode(10);
  const QString message = QStringLiteral("Update - Preparing HTTP 1");
  for (auto _ : state) {
    kestrune::WriteDebugLine(message, 10, kestrune::indent::None);
  }
  state.SetItemsProcessed(state.iterations());
  kestrune::setDebugMode(0);
}
BENCHMARK(BM_WriteDebugLineMode10)->Unit(benchmark::kMicrosecond);

void BM_WriteDebugLineDropped(benchmark::State& state) {
  // Mode 5 is below the 10 passed with each line.
  kestrune::setDebugMode(5);
  for (auto _ : state) kestrune::WriteDebugLine(QStringLiteral("detail"), 10, kestrune::indent::None);
  state.SetItemsProcessed(state.iterations());
  kestrune::setDebugMode(0);
}
BENCHMARK(BM_WriteDebugLineDropped);

}  // namespace

BENCHMARK_MAIN();
