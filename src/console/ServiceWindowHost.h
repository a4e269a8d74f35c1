#pragma once
// What a service window needs of the main window that holds it. The main window installs itself
// as the program's host; without one (tests that need none) the calls do nothing.
#include <QPoint>
#include <QString>

namespace kestrune {

class cKIVService;

class ServiceWindowHost {
 public:
  virtual ~ServiceWindowHost() = default;

  // The service of the window that was activated or right-clicked last.
  virtual void setLastSelectedService(cKIVService* service) = 0;
  // The service settings dialog's result: set by the dialog after OK (it has written the registry),
  // read and reset by the window that opened it.
  virtual bool servicePropertiesChanged() const = 0;
  virtual void setServicePropertiesChanged(bool changed) = 0;
  // Called after the update of each output type: closes the program when a close is pending and
  // no service is updating.
  virtual void ServiceFinished() = 0;
  // True while the main window closes its service windows because the program ends (their close
  // box only minimises them otherwise).
  virtual bool unloadingServiceWindows() const = 0;
  // Pops up the main window's pop-up menu of that name ("mnuPopupService", "mnuPopupServiceMain")
  // at the pointer's screen position, with `defaultEntry` as its default entry, and returns once
  // the menu has closed (a chosen command has run by then).
  virtual void popUpMenu(const QString& menuName, const QString& defaultEntry, const QPoint& globalPosition) {
    (void)menuName;
    (void)defaultEntry;
    (void)globalPosition;
  }
};

// The program's host, or none.
ServiceWindowHost* serviceWindowHost();
void setServiceWindowHost(ServiceWindowHost* host);

// Tests: a host for the lifetime of the object, then the one before.
class ScopedServiceWindowHost {
 public:
  explicit ScopedServiceWindowHost(ServiceWindowHost* host) : previous_(serviceWindowHost()) {
    setServiceWindowHost(host);
  }
  ~ScopedServiceWindowHost() { setServiceWindowHost(previous_); }
  ScopedServiceWindowHost(const ScopedServiceWindowHost&) = delete;
  ScopedServiceWindowHost& operator=(const ScopedServiceWindowHost&) = delete;

 private:
  ServiceWindowHost* previous_;
};

}  // namespace kestrune
