#pragma once
// What the service console shows through its window. frmService implements it; tests use a
// recording stand-in. The console decides what to show and when; the view only shows it.
#include <QString>

class QObject;
class QWidget;

namespace kestrune {

class iServiceView {
 public:
  virtual ~iServiceView() = default;

  // The status bar's panels by key: "netcontrol" (who controls the service), "information" (the
  // state of the information), "travel" (the travel flag).
  virtual void setPanelText(const QString& key, const QString& text) = 0;
  // The service's name label ("" while the service is disabled).
  virtual void setStationName(const QString& text) = 0;
  // The service has a name: the disabled notice hides, Add Output and Force Update are usable and
  // the status bar shows.
  virtual void showServiceEnabled() = 0;
  // The service has no name: the notice covers the window with `notice`, Add Output and Force
  // Update are disabled; Settings stays usable.
  virtual void showServiceDisabled(const QString& notice) = 0;

  // Refills the outputs grid from the service.
  virtual void UpdateOutputList() = 0;
  // Refills the items grid from the service.
  virtual void UpdateItemsList() = 0;
  // The service's items changed while a line or an update is handled: the items grid is refilled
  // once that work is done, so that nothing of the grid holds up the outputs. A window may gather
  // the changes of several lines into one refill, and leaves a minimised or hidden grid alone until
  // it is shown again. By default the grid is refilled at once.
  virtual void itemsListChanged() { UpdateItemsList(); }
  // Selects the current item's row of the items grid (after the service opened).
  virtual void selectCurrentItemRow() = 0;
  // One of the service's progress events for an output (`colour` is the Output cell's new
  // background: yellow while it is prepared and updated, green once updated, white when finished).
  virtual void outputUpdateProgress(qint32 outputType, int outputNumber, qint32 colour) = 0;
  // The output reported a change of its status: its row's status cell is brought up to date.
  virtual void refreshOutputStatus(qint32 outputType, int outputNumber) = 0;

  // The texts of the outputs grid's current row: its type (column 0), output number (column 1)
  // and Output (column 2) cells. All empty when no output row is current.
  struct OutputRowTexts {
    QString type;
    QString number;
    QString output;
  };
  virtual OutputRowTexts currentOutputRow() const = 0;

  virtual bool isMinimised() const = 0;
  // The hourglass pointer while the service reopens after a settings change.
  virtual void setBusyPointer(bool busy) = 0;
  // The window that owns the dialogs the console opens (none in tests).
  virtual QWidget* dialogOwner() = 0;
  // Brings a window the console opened (the settings dialog) to the front and gives it the keyboard.
  virtual void bringToFront(QObject* window) { (void)window; }
};

}  // namespace kestrune
