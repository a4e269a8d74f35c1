// A second process for the store tests: stores service 1 of "Profile1" while the test kills it.
// (Named .cc so that the test program's source glob leaves it out: it has its own main.)
//   storage_helper store <generation> <point>   loads the service, makes it the generation and
//       stores it; at <point> the process kills itself: "first-save" (the first output's
//       SaveSettings), "middle-save" (one in the middle), "last-save" (the last one), "none" (no kill)
//   storage_helper churn <generation>           stores generation after generation, printing
//       "ready" after the first, until it is killed
// The machine root comes from KESTRUNE_ROOT.
#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>

#include "StoreGenerations.h"
#include "StoredFakeOutput.h"
#include "platform/UserInterface.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"

using namespace kestrune;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ScopedScriptedUserInterface ui;  // a report must never wait for a click
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: storage_helper store <generation> <point> | churn <generation>\n");
    return 1;
  }
  test::registerStoredFakeClasses();
  setProfileName(test::kGenerationProfile);
  setServicesKey(CurrentServicesKey(test::kGenerationProfile));
  int generation = args[2].toInt();
  cKIVService service;
  service.LoadService(test::kGenerationService);
  if (service.LoadedIncompletely()) return 3;

  if (args[1] == QLatin1String("store") && args.size() >= 4) {
    const QString point = args[3];
    const int total = 9 * test::outputsOfGeneration(generation);
    int saves = 0;
    test::StoredFakeOutput::onSave() = [&](test::StoredFakeOutput&, int, int) {
      ++saves;
      if ((point == QLatin1String("first-save") && saves == 1) ||
          (point == QLatin1String("middle-save") && saves == total / 2 + 1) ||
          (point == QLatin1String("last-save") && saves == total))
        std::raise(SIGKILL);
    };
    test::applyGeneration(service, generation);
    service.StoreServiceInformation();
    return ui->messages.empty() ? 0 : 4;
  }
  if (args[1] == QLatin1String("churn")) {
    for (;; ++generation) {
      test::applyGeneration(service, generation);
      service.StoreServiceInformation();
      if (!ui->messages.empty()) return 4;
      std::printf("stored %d\n", generation);
      std::fflush(stdout);
    }
  }
  return 1;
}
