// The registry hive files beside QSettings (INI format) doing the same work:
//  - write and commit 10,000 values (50 services x 20 outputs x 10 values) in one go,
//  - read them all back after a restart (a fresh instance that has to parse the file),
//  - commit one changed value on a 10,000-value hive.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/Registry.h"

using namespace kestrune;

namespace {

// 50 x 20 x 10 gives the 10,000 values; the item counts below are computed from these constants.
constexpr int kServices = 50, kOutputs = 20, kValues = 10;

// One key per output, holding its ten values by name. settingsKeyOf instead puts the value name
// into the path, since QSettings addresses each value by a single key string.
QString keyOf(int s, int o) {
  return QStringLiteral("Software\\Kestrune\\Olvane KIV v4\\Profiles\\Default\\Service%1\\Output%2").arg(s).arg(o);
}
QString settingsKeyOf(int s, int o, int v) {
  return QStringLiteral("Profiles/Default/Service%1/Output%2/Value%3").arg(s).arg(o).arg(v);
}
QString textOf(int s, int o, int v) { return QStringLiteral("http://example.org/%1/%2/%3?x=y").arg(s).arg(o).arg(v); }

// A fresh machine root for each measured run.
struct Root {
  QTemporaryDir dir;
  // The variable is process-wide and each new Root overwrites it. Every benchmark makes its Root
  // before its Registry, so the variable already names the new directory when the Registry is
  // constructed. The directory is deleted with the Root.
  Root() { qputenv("KESTRUNE_ROOT", dir.path().toUtf8()); }
};

// Collects all values in one batch and applies it once, so the write is a single commit rather
// than 10,000. A failed commit aborts the run, because timings of an incomplete hive would mean
// nothing.
void fillRegistry(Registry& r) {
  RegistryBatch b;
  for (int s = 0; s < kServices; ++s)
    for (int o = 0; o < kOutputs; ++o) {
      const QString key = keyOf(s, o);
      for (int v = 0; v < kValues; ++v) {
        // Odd values are numbers and even ones texts, five of each per output. Service 2, output
        // 3, value 5 stores 2035. fillSettings uses the same split and the same contents, which
        // keeps the two stores comparable.
        if (v % 2)
          b.setDword(RegRoot::LocalMachine, key, QStringLiteral("Value%1").arg(v), quint32(s * 1000 + o * 10 + v));
        else
          b.setString(RegRoot::LocalMachine, key, QStringLiteral("Value%1").arg(v), textOf(s, o, v));
      }
    }
  if (!r.apply(b)) std::abort();
}

void fillSettings(QSettings& q) {
  for (int s = 0; s < kServices; ++s)
    for (int o = 0; o < kOutputs; ++o)
      for (int v = 0; v < kValues; ++v) {
        if (v % 2)
          q.setValue(settingsKeyOf(s, o, v), s * 1000 + o * 10 + v);
        else
          q.setValue(settingsKeyOf(s, o, v), textOf(s, o, v));
      }
  // setValue changes only the settings in memory; sync writes them to the file, and status is
  // meaningful for that write only afterwards.
  q.sync();
  if (q.status() != QSettings::NoError) std::abort();
}

void BM_Registry_Write10k(benchmark::State& state) {
  for (auto _ : state) {
    // Making the directory and the Registry object is kept out of the measured time, as is
    // deleting the directory below.
    state.PauseTiming();
    auto root = std::make_unique<Root>();
    Registry r;
    state.ResumeTiming();
    fillRegistry(r);
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kServices * kOutputs * kValues);
}

void BM_QSettings_Write10k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto root = std::make_unique<Root>();
    {
      QSettings q(root->dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
      state.ResumeTiming();
      fillSettings(q);
      // Pausing before the scope closes leaves the destructor of `q` untimed, and the scope makes
      // it run while the directory still exists.
      state.PauseTiming();
    }
    root.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kServices * kOutputs * kValues);
}

void BM_Registry_ReadAfterRestart(benchmark::State& state) {
  Root root;
  {
    // The filling instance ends with this scope, so the loop's instances have to get the values
    // from the files.
    Registry r;
    fillRegistry(r);
  }
  qint64 sum = 0;
  for (auto _ : state) {
    Registry r;  // a restarted program: nothing read yet
    for (int s = 0; s < kServices; ++s)
      for (int o = 0; o < kOutputs; ++o) {
        const QString key = keyOf(s, o);
        for (int v = 0; v < kValues; ++v) {
          auto val = r.value(RegRoot::LocalMachine, key, QStringLiteral("Value%1").arg(v));
          // Numbers add their value and texts their length, which makes the loop use every value
          // it reads. A missing value subtracts a million instead of stopping the run.
          sum += val ? (val->type == RegValue::Type::Dword ? val->dword : val->text.size()) : -1000000;
        }
      }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kServices * kOutputs * kValues);
}

void BM_QSettings_ReadAfterRestart(benchmark::State& state) {
  Root root;
  const QString file = root.dir.filePath(QStringLiteral("settings.ini"));
  {
    QSettings q(file, QSettings::IniFormat);
    fillSettings(q);
  }
  qint64 sum = 0;
  int touches = 0;
  for (auto _ : state) {
    QSettings q(file, QSettings::IniFormat);
    for (int s = 0; s < kServices; ++s)
      for (int o = 0; o < kOutputs; ++o)
        for (int v = 0; v < kValues; ++v) {
          const QVariant val = q.value(settingsKeyOf(s, o, v));
          sum += v % 2 ? val.toInt() : val.toString().size();
        }
    // QSettings keeps parsed files in a process-wide cache; a restarted program has none.
    // Touching the file makes the next instance parse it again, as after a restart.
    state.PauseTiming();
    {
      QFile f(file);
      // setFileTime needs an open file, and ReadWrite opens it without truncating the contents.
      f.open(QIODevice::ReadWrite);
      // The growing offset gives each pass a different modification time even when several passes
      // fall within the same second.
      f.setFileTime(QDateTime::currentDateTime().addSecs(++touches), QFileDevice::FileModificationTime);
    }
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kServices * kOutputs * kValues);
}

// The hive is filled before the loop, so only the single commits are timed. Counting `n` up makes
// every write a real change, and Value1 is an odd value, so it stays a number.
void BM_Registry_SingleChangeOn10k(benchmark::State& state) {
  Root root;
  Registry r;
  fillRegistry(r);
  quint32 n = 0;
  for (auto _ : state)
    if (!r.setDword(RegRoot::LocalMachine, keyOf(25, 10), QStringLiteral("Value1"), ++n)) std::abort();
}

void BM_QSettings_SingleChangeOn10k(benchmark::State& state) {
  Root root;
  QSettings q(root.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  fillSettings(q);
  int n = 0;
  for (auto _ : state) {
    q.setValue(settingsKeyOf(25, 10, 1), ++n);
    // Without a sync in each pass the change would stay in memory and the file write would go
    // unmeasured.
    q.sync();
  }
}

}  // namespace

BENCHMARK(BM_Registry_Write10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSettings_Write10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Registry_ReadAfterRestart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSettings_ReadAfterRestart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Registry_SingleChangeOn10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSettings_SingleChangeOn10k)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
