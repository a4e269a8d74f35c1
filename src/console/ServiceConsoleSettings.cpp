// The service settings dialog round trip: shown without being modal while the message loop goes
// on (controller lines and the file poll still mark their changes; this window's updates wait),
// then, after OK, the service reopens with what the dialog wrote.
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "console/ServiceWindowHost.h"
#include "platform/EventWait.h"

namespace kestrune {

namespace {
SettingsDialogOpener& opener() {
  static SettingsDialogOpener o;
  return o;
}
// One settings dialog at a time in the program: its result flag is the main window's.
QPointer<QObject>& openDialog() {
  static QPointer<QObject> dialog;
  return dialog;
}
// The dialog is a window: it is done once it hides.
bool shown(const QPointer<QObject>& dialog) { return dialog && dialog->property("visible").toBool(); }
}  // namespace

void setSettingsDialogOpener(SettingsDialogOpener o) { opener() = std::move(o); }
SettingsDialogOpener settingsDialogOpener() { return opener(); }

void ServiceConsole::EditProperties() {
  if (ServiceNumber <= 0 || bUnloaded) return;
  if (QObject* open = openDialog()) {
    if (view_) view_->bringToFront(open);
    return;
  }
  BusyScope busy(this);
  QPointer<ServiceConsole> self(this);
  ServiceWindowHost* host = serviceWindowHost();
  InhibitUpdates = true;
  if (host) host->setServicePropertiesChanged(false);

  QPointer<QObject> dialog;
  if (const SettingsDialogOpener& open = opener()) dialog = open(ServiceNumber, view_ ? view_->dialogOwner() : nullptr);
  openDialog() = dialog;
  settingsDialog_ = dialog;
  tmrUpdateOutputs_.stop();
  tmrUpdateOutputsDisplay_.stop();
  if (dialog) waitForWindow([&] { return !shown(dialog); }, -1, this, 50);
  if (!self) return;
  if (dialog) dialog->deleteLater();
  openDialog() = nullptr;
  settingsDialog_ = nullptr;

  host = serviceWindowHost();
  const bool changed = host && host->servicePropertiesChanged();
  if (bUnloaded) {
    if (host) host->setServicePropertiesChanged(false);
    return;
  }
  if (changed) {
    if (view_) view_->setBusyPointer(true);
    LoadSettings();
    if (!self) return;
  }
  InhibitUpdates = false;
  tmrUpdateOutputsDisplay_.start();
  startUpdateTimer();
  if (host) host->setServicePropertiesChanged(false);
  if (view_) view_->setBusyPointer(false);
}

}  // namespace kestrune
