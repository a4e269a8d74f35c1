// Where the service's information comes from: the controller, which connects to the control
// server on 6900 + the service's control port, or the generic text file polled every second.
#include <QFileInfo>
#include <algorithm>

#include "common/DebugLog.h"
#include "console/ServiceConsole.h"
#include "console/ServiceSettingsModel.h"
#include "console/ServiceView.h"
#include "platform/Paths.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "templates/GenericItemSource.h"

namespace kestrune {

void ServiceConsole::StartInformationSource() {
  switch (service_->InfoSourceType) {
    case ServiceSettingsModel::kSourceController: {
      if (service_->OlvaneTCPControlPort < 1) break;  // no port: the server stays silent
      const qint32 port = kControlPortBase + service_->OlvaneTCPControlPort;
      if (!server_->Listen(options_.listenPort ? options_.listenPort(port) : port)) {
        // A port another program holds is no reason to stop the service, but the user must see
        // why no controller can connect.
        const QString problem = QStringLiteral("Unable to listen on port %1").arg(port);
        WriteDebugLine(problem + QStringLiteral(" (") + server_->ListenError() + QLatin1Char(')'), 5);
        setPanel(QStringLiteral("netcontrol"), problem);
      } else if (!server_->hasController()) {
        // A failure shown before this opening is over.
        setPanel(QStringLiteral("netcontrol"), QStringLiteral("No controller connected"));
      }
      break;
    }
    case ServiceSettingsModel::kSourceGenericFile:
      // Nobody logs on for a file: the service counts as connected from now on.
      service_->ControllerConnected();
      // A reopened service reads its file again at once, whatever file it now names.
      LastInfoFileTime = QDateTime();
      lastInfoFileName_.clear();
      tmrCheckInfoFile_.start();
      break;
    default:
      service_->ControllerConnected();
      break;
  }
}

void ServiceConsole::tmrCheckInfoFile_Timer() {
  if (!service_ || bUnloaded || service_->InfoSourceType != ServiceSettingsModel::kSourceGenericFile) return;
  const QString fileName = service_->InfoSourceFileName;
  if (fileName.isEmpty()) return;
  const QFileInfo info(nativePath(fileName));
  if (!info.exists() || !info.isFile()) return;
  const QDateTime modified = info.lastModified();
  if (!modified.isValid()) return;
  if (modified == LastInfoFileTime && fileName == lastInfoFileName_) return;

  BusyScope busy(this);
  QPointer<ServiceConsole> self(this);
  std::vector<PlayoutItemPtr> items;
  // A file that cannot be read whole now (being rewritten, unreadable) is tried again next tick.
  if (!ReadGenericSourceFile(fileName, items, false)) return;
  LastInfoFileTime = modified;
  lastInfoFileName_ = fileName;

  for (std::size_t i = 0; i < items.size() && self && !bUnloaded; ++i) {
    if (!items[i]) continue;
    // Each setter compares with its slot and changes only what differs.
    if (i == 0)
      SetCurrentItem(items[i], false);
    else
      SetNextItem(static_cast<qint16>(std::min<std::size_t>(i, 32767)), items[i], false);
  }
  if (!self || bUnloaded) return;
  // A shorter file than last time: the next items it no longer names are empty now, as after an
  // items list, rather than left on air from the longer one.
  eraseNextItemsFrom(int(std::min<std::size_t>(items.size(), cKIVService::kItemSlots + 1)), false);
  if (!self || bUnloaded) return;
  if (view_) view_->itemsListChanged();
  MarkInformationChange();
  setPanel(QStringLiteral("information"), QStringLiteral("Information Update received, Updating.."));
  UpdateOutputs(updatemode::NewInformation);
}

}  // namespace kestrune
