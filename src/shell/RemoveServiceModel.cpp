/*
 * Lists the services by name from the registry and removes one after the user confirms. The
 * service count decides which way a removal goes: the last number is dropped and the count
 * lowered, while a number in the middle only loses its key. Both ways end in LoadServices(), which
 * brings the main window in line with what the registry now holds.
 */
#include "shell/RemoveServiceModel.h"

#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "common/RegistryWriteGroup.h"
#include "console/ui/frmService.h"
#include "platform/UserInterface.h"
#include "service/ServiceGlobals.h"
#include "shell/frmMain.h"

namespace kestrune {

namespace {
constexpr RegRoot HKLM = RegistryTools::HKEY_LOCAL_MACHINE;
}

QStringList RemoveServiceModel::services() const {
  QStringList names;
  for (int n = 1; n <= main_.NumberServices(); ++n)
    names << RegistryTools::ReadString(HKLM, ServiceRegistryKey(n), QStringLiteral("ServiceName"),
                                       QStringLiteral("Service ") + QString::number(n));
  return names;
}

bool RemoveServiceModel::remove(int serviceNumber, const QString& name, QWidget* owner) {
  if (serviceNumber < 1 || serviceNumber > main_.NumberServices()) return false;
  // Service numbers start at 1 and the window list at 0. value() gives null for a position the
  // list does not have, so the window is tested before each use.
  frmService* window = main_.ServiceWindows().value(serviceNumber - 1);
  if (window && window->console().settingsDialogOpen()) {
    messageBox(QStringLiteral("The settings of the Service \"") + name +
                   QStringLiteral("\" are open. Close its Service Settings window before removing the Service."),
               mb::OkOnly | mb::Exclamation, QString(), owner);
    return false;
  }
  const int answer =
      messageBox(QStringLiteral("Are you sure you want to remove the Service \"") + name + QStringLiteral("\"?"),
                 mb::YesNo | mb::Question | mb::DefaultButton2, QString(), owner);
  if (answer != mb::Yes) return false;

  const QString key = ServiceRegistryKey(serviceNumber);
  // Taken before any window unloads, so that the count written below is one less than the count
  // the choice was made on. With 3 services, removing number 2 leaves the count at 3, and removing
  // number 3 writes 2.
  const int count = main_.NumberServices();
  bool written = true;
  if (serviceNumber != count) {
    written = RegistryTools::DeleteKey(HKLM, key);
    if (window) window->console().LoadSettings();
  } else {
    main_.unloadLastServiceWindow();
    // The key and the count go together or not at all.
    RegistryTools::WriteGroup group;
    RegistryTools::DeleteKey(HKLM, key);
    RegistryTools::WriteLong(HKLM, ServicesKey(), QStringLiteral("NumberServices"), count - 1, 0);
    written = group.commit();
  }
  // A registry that could not be written keeps the service: the main window then finds it again.
  if (!written)
    ReportError(QStringLiteral("removing Service %1: the registry could not be written").arg(serviceNumber), 0, false);
  main_.LoadServices();
  return true;
}

}  // namespace kestrune
