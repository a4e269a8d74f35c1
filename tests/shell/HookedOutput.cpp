/*
 * Supplies main window tests with outputs that call back into the test, and with a window holding
 * two services that use them. While the class object lives, the factory builds these outputs for
 * the HTTP kind. It also keeps them, so a test can find one by the service number it learnt when
 * its settings were read.
 */
#include "HookedOutput.h"

#include <QAction>
#include <QTest>

#include "common/RegistryTools.h"
#include "console/ui/frmService.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"

namespace kestrune::test {

bool HookedOutput::UpdateOutput(cKIVService*, qint32) {
  // The hook is copied before the call, so it may replace or clear onUpdate while it runs.
  if (auto hook = onUpdate) hook();
  return true;
}

qint32 HookedOutput::outputType() const { return outputtype::HTTP; }

HookedOutputClass::HookedOutputClass()
    : class_(outputtype::HTTP, [this] {
        auto output = std::make_shared<HookedOutput>();
        output->onReadSettings = onReadSettings;
        made_.push_back(output);
        return output;
      }) {}

std::shared_ptr<HookedOutput> HookedOutputClass::of(int serviceNumber) const {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    if ((*it)->serviceNumber == serviceNumber) return *it;
  }
  return nullptr;
}

void seedServicesWithOneOutput(int count) {
  using namespace RegistryTools;
  const QString services = CurrentServicesKey(QStringLiteral("Studio"));
  WriteLong(HKEY_LOCAL_MACHINE, services, QStringLiteral("NumberServices"), count);
  for (int n = 1; n <= count; ++n) {
    const QString key = services + QStringLiteral("\\Service") + QString::number(n);
    WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ServiceName"), QStringLiteral("Radio %1").arg(n));
    WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("InfoSourceType"), 7);
    WriteLong(HKEY_LOCAL_MACHINE, key + QStringLiteral("\\HTTP"), QStringLiteral("NumberOutputs"), 1);
  }
}

TwoServicesWindow::TwoServicesWindow() {
  setProfileName(QStringLiteral("Studio"));
  setImportingPreviousVersion(false);
  // Seeding comes before LoadServices, which reads these keys; the HTTP class is already in force,
  // as outputs_ is constructed before main_.
  seedServicesWithOneOutput(2);
  main_.LoadServices();
  main_.show();
  main_.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&main_));
}

TwoServicesWindow::~TwoServicesWindow() { setServicesKey(QString()); }

void TwoServicesWindow::trigger(const char* entry) { main_.menus().entry(QString::fromLatin1(entry))->trigger(); }

}  // namespace kestrune::test
