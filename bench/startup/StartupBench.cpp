// Start-up of the real program with 1 and with 20 configured services: the time from starting
// the process until its debug log says "Shown Services OK" (the program is then closed with
// SIGTERM, outside the measured time). Run it by hand: build/bench/startup/startup_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "common/RegistryTools.h"
#include "platform/Registry.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"

namespace {

using namespace kestrune;

// Measures how long a separately launched program takes to report that its services are up. Each
// configuration gets a temporary root folder, where this process stores the service settings
// before starting the child with the same root and profile. The child's log files are the only
// channel back: they are polled until the ready text appears more often than before the launch,
// which ends the timing. The child is then told to close and waited for, so that launches do not
// overlap.
const QString kProfile = QStringLiteral("Bench");

// The services of the profile, stored the way the program stores them.
void seedServices(int count) {
  setProfileName(kProfile);
  setServicesKey(CurrentServicesKey(kProfile));
  for (int n = 1; n <= count; ++n) {
    cKIVService service;
    service.LoadService(qint16(n));
    service.ServiceName = QStringLiteral("Bench Service %1").arg(n);
    // Ports cycle through 1 to 20: service 1 gets 1, service 20 gets 20, and a service 21 would
    // get 1 again.
    service.OlvaneTCPControlPort = (n - 1) % 20 + 1;
    service.StoreServiceInformation();
  }
  RegistryTools::WriteLong(RegistryTools::HKEY_LOCAL_MACHINE, ServicesKey(), QStringLiteral("NumberServices"), count);
}

// Adds up the matches in all logs of the folder. A folder that does not exist yet lists no files
// and gives 0, and a file that cannot be opened adds nothing.
int shownCount(const QString& root) {
  int count = 0;
  QDir folder(root + QStringLiteral("/DebugFiles"));
  for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files)) {
    QFile f(folder.filePath(name));
    if (f.open(QIODevice::ReadOnly)) count += int(f.readAll().count("Shown Services OK"));
  }
  return count;
}

void BM_StartUp(benchmark::State& state) {
  const int services = int(state.range(0));
  const bool silent = state.range(1) != 0;
  QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  Registry::resetInstance();
  seedServices(services);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KESTRUNE_ROOT"), root.path());
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QStringList arguments{QStringLiteral("/DEBUG=NORMAL"), QStringLiteral("/Profile=") + kProfile};
  if (silent) arguments << QStringLiteral("/SILENT");

  for (auto _ : state) {
    // The root is shared by all iterations, so logs of earlier launches still count: with 3
    // matches present, the loop below waits for a fourth.
    const int before = shownCount(root.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    program.start(QStringLiteral(OLVANEKIV4_PROGRAM), arguments);
    while (shownCount(root.path()) <= before) {
      if (program.state() == QProcess::NotRunning || timer.elapsed() > 60000) {
        state.SkipWithError("the program did not reach \"Shown Services OK\"");
        return;
      }
      // The pause of half a millisecond, plus one scan of the logs, bounds how late the ready text
      // is noticed.
      QThread::usleep(500);
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    ::kill(pid_t(program.processId()), SIGTERM);
    program.waitForFinished(30000);
  }
  state.SetLabel(QStringLiteral("%1 service%2%3")
                     .arg(services)
                     .arg(services == 1 ? "" : "s")
                     .arg(silent ? ", /SILENT" : "")
                     .toStdString());
}
// Manual time makes the reported figure the value passed to SetIterationTime, leaving out seeding
// and shutdown. Each pair is service count and silent flag, launched 8 times.
BENCHMARK(BM_StartUp)
    ->Args({1, 0})
    ->Args({20, 0})
    ->Args({1, 1})
    ->Args({20, 1})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
