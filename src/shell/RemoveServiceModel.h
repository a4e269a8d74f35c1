#pragma once
// What the remove-service dialog does apart from its widgets: the services it lists and the
// removal of one of them. Removing the last service shortens the list of services; removing any
// other leaves an empty, not-enabled service in its place, so that the others keep their numbers.
#include <QString>
#include <QStringList>

class QWidget;

namespace kestrune {

class frmMain;

class RemoveServiceModel {
 public:
  explicit RemoveServiceModel(frmMain& main) : main_(main) {}

  // One entry per service, service n at position n - 1: its name, or "Service " + n without one.
  QStringList services() const;

  // Asks whether the service should go and, on Yes, removes it: its key is deleted with all its
  // outputs; the last service's window unloads and the count goes down, any other service's window
  // shows it as not enabled; then the main window brings its services up to date. A service whose
  // settings dialog is open is refused (a later OK would bring it back without its outputs).
  // True when the service was removed (the dialog closes); false leaves the dialog open.
  bool remove(int serviceNumber, const QString& name, QWidget* owner);

 private:
  frmMain& main_;
};

}  // namespace kestrune
