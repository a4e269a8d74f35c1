#pragma once
// Stand-ins for the service console's tests: a view that records what the console shows, a host
// (the main window's side), fake output classes that the service's loader creates from the
// registry, and a fixture with a private machine root, a fixed clock and seeded services.
#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "console/ServiceWindowHost.h"
#include "service/OutputFactory.h"
#include "service/iKIVOutput.h"
#include "service/iKIVOutputCallback.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

namespace kestrune::test {

class RecordingView : public iServiceView {
 public:
  QHash<QString, QString> panels;
  QString stationName = QStringLiteral("(never set)");
  bool enabled = false;
  QString disabledNotice;
  int outputListRefreshes = 0;
  int itemsListRefreshes = 0;
  int currentRowSelections = 0;
  QStringList progress;  // "type,number:colour"
  QStringList statusRefreshes;
  bool minimised = false;
  bool busyPointer = false;
  OutputRowTexts currentRow;  // what the outputs grid's current row holds

  void setPanelText(const QString& key, const QString& text) override { panels[key] = text; }
  void setStationName(const QString& text) override { stationName = text; }
  void showServiceEnabled() override {
    enabled = true;
    disabledNotice.clear();
  }
  void showServiceDisabled(const QString& notice) override {
    enabled = false;
    disabledNotice = notice;
  }
  void UpdateOutputList() override { ++outputListRefreshes; }
  void UpdateItemsList() override { ++itemsListRefreshes; }
  void selectCurrentItemRow() override { ++currentRowSelections; }
  void outputUpdateProgress(qint32 type, int number, qint32 colour) override {
    progress << QStringLiteral("%1,%2:%3").arg(type).arg(number).arg(colour);
  }
  void refreshOutputStatus(qint32 type, int number) override {
    statusRefreshes << QStringLiteral("%1,%2").arg(type).arg(number);
  }
  OutputRowTexts currentOutputRow() const override { return currentRow; }
  bool isMinimised() const override { return minimised; }
  void setBusyPointer(bool busy) override { busyPointer = busy; }
  QWidget* dialogOwner() override { return nullptr; }
};

class FakeHost : public ServiceWindowHost {
 public:
  cKIVService* lastSelected = nullptr;
  bool changed = false;
  int finished = 0;
  bool unloading = false;
  QStringList menus;             // "menu name/default entry" of each pop-up
  std::function<void()> onMenu;  // runs while a pop-up is open (picks a command)
  void popUpMenu(const QString& name, const QString& defaultEntry, const QPoint&) override {
    menus << name + QLatin1Char('/') + defaultEntry;
    if (onMenu) onMenu();
  }
  void setLastSelectedService(cKIVService* s) override { lastSelected = s; }
  bool servicePropertiesChanged() const override { return changed; }
  void setServicePropertiesChanged(bool c) override { changed = c; }
  void ServiceFinished() override { ++finished; }
  bool unloadingServiceWindows() const override { return unloading; }
};

// One output made by the service's loader. Every call is written to the shared journal as
// "<label>.<call>", the label being "<kind key><output number>" ("FileFTP1", "DAB2", ...). Its
// settings are its label, kept in its registry key as "Label".
class ConsoleOutput : public iKIVOutput {
 public:
  ConsoleOutput(QStringList* journal, qint32 type) : journal_(journal), type_(type) {}
  // Runs before a call is recorded ("Update(1)", "Start", ...); may run the message loop.
  std::function<void(const QString& call)> onCall;
  OutputCallbackRef callback;
  QString label;
  // What Status and GetStatusString report.
  qint32 status = 0;
  QString statusText = QStringLiteral("Off");
  qint32 statusColour = 16777215;

  QString SimpleTextFormat() const override { return {}; }
  void setSimpleTextFormat(const QString&) override {}
  bool StartOutput(iKIVOutputCallback* Callback) override;
  bool StopOutput() override;
  bool PrepareOutput(cKIVService*, qint32 mode) override;
  bool UpdateOutput(cKIVService* service, qint32 mode) override;
  bool FinishOutput(cKIVService*, qint32 mode) override;
  void SaveSettings(int ServiceNumber, int OutputNumber) override;
  bool ReadSettings(int ServiceNumber, int OutputNumber) override;
  qint32 Status() const override { return status; }
  qint32 outputType() const override { return type_; }
  QString GetShortTypeDescription() const override { return label; }
  QString GetStatusString(qint32& colour) const override {
    colour = statusColour;
    return statusText;
  }
  QString GetInformationString() const override { return label; }
  void ControllerConnected(cKIVService*) override { record(QStringLiteral("ControllerConnected")); }
  void ControllerDisconnected(cKIVService*) override { record(QStringLiteral("ControllerDisconnected")); }
  // What the current item's title was when UpdateOutput ran, in the journal too.
  QStringList updatedTitles;

 private:
  void record(const QString& call);
  QStringList* journal_;
  qint32 type_;
};

// Registers ConsoleOutput for all nine kinds for the lifetime of the object; keeps every output
// made, in the order they were made.
class ConsoleOutputClasses {
 public:
  explicit ConsoleOutputClasses(QStringList* journal);
  // The label a new output of the kind gets before it reads any settings ("new HTTP", ...).
  static QString newLabel(int type);
  std::vector<std::shared_ptr<ConsoleOutput>> made;
  // The last output made with that label ("HTTP1"), none when there is none.
  std::shared_ptr<ConsoleOutput> find(const QString& label) const;

 private:
  std::vector<std::unique_ptr<outputfactory::ScopedOutputClass>> classes_;
};

// Writes a service below the current tree of profile "Test": its name (none: no "ServiceName"
// value), its values (DWORDs by name) and the number of outputs of each kind.
struct SeededOutputs {
  int type;
  int count;
  int updateInterval = 0;
};
void seedService(int number, const QString& name, const QHash<QString, qint32>& values = {},
                 const std::vector<SeededOutputs>& outputs = {}, const QHash<QString, QString>& texts = {});

// Console options for tests: short timer periods, and every port asked for is recorded and
// replaced by port 0 (any free port), since a test never takes a fixed port.
struct RecordedPorts {
  QList<qint32> requested;
};
ConsoleOptions testOptions(RecordedPorts* ports = nullptr);

// Machine root, profile, fixed clock, fake output classes and a host, for one test.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest();
  ~ConsoleTest() override;

  // Makes the console of service `number` and loads it.
  ServiceConsole& open(int number);
  // Moves the test clock on.
  static void advance(qint64 ms);
  // The journal lines of calls that match `call` ("Update(1)", ...), for every output.
  QStringList calls(const QString& call) const;
  // The journal lines about one output ("HTTP1.Update(1)", ...).
  QStringList callsOf(const QString& label) const;

  ScopedMachineRoot root_;
  QStringList journal_;
  ConsoleOutputClasses classes_{&journal_};
  FakeHost host_;
  ScopedServiceWindowHost hostScope_{&host_};
  RecordingView view_;
  RecordedPorts ports_;
  std::unique_ptr<ServiceConsole> console_;
};

// A current item with that title (a song by "Artist").
PlayoutItemPtr song(const QString& title);

// A left double click at `at` as the window system delivers it: a click, then the double click.
void doubleClick(QWidget* widget, const QPoint& at);

}  // namespace kestrune::test
