#pragma once
// The main window's tests in the process: an output whose update runs a hook of the test (which
// may wait with the message loop running, as a real output's transfer does), and services seeded
// with one such output each.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "service/OutputFactory.h"
#include "service/iKIVOutput.h"
#include "shell/frmMain.h"
#include "support/TestSupport.h"

namespace kestrune::test {

class HookedOutput : public iKIVOutput {
 public:
  int serviceNumber = 0;
  std::function<void()> onUpdate;        // runs inside the service's update of this output
  std::function<void()> onReadSettings;  // runs as the service reads the output's settings

  QString SimpleTextFormat() const override { return {}; }
  void setSimpleTextFormat(const QString&) override {}
  bool StartOutput(iKIVOutputCallback*) override { return true; }
  bool StopOutput() override { return true; }
  bool PrepareOutput(cKIVService*, qint32) override { return true; }
  bool UpdateOutput(cKIVService*, qint32) override;
  bool FinishOutput(cKIVService*, qint32) override { return true; }
  void SaveSettings(int, int) override {}
  bool ReadSettings(int ServiceNumber, int) override {
    serviceNumber = ServiceNumber;
    if (auto hook = onReadSettings) hook();
    return true;
  }
  qint32 Status() const override { return 0; }
  qint32 outputType() const override;
  QString GetShortTypeDescription() const override { return QStringLiteral("HTTP"); }
  QString GetStatusString(qint32& colour) const override {
    colour = 16777215;
    return QStringLiteral("Off");
  }
  QString GetInformationString() const override { return {}; }
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}
};

// HookedOutput is the HTTP kind while the object lives.
class HookedOutputClass {
 public:
  HookedOutputClass();
  // The output of that service (its last one made), none when there is none.
  std::shared_ptr<HookedOutput> of(int serviceNumber) const;
  // Given to each output made from now on as its onReadSettings.
  std::function<void()> onReadSettings;

 private:
  std::vector<std::shared_ptr<HookedOutput>> made_;
  outputfactory::ScopedOutputClass class_;
};

// Writes `count` services of profile "Studio" under the current tree, each named, with one HTTP
// output and no control server.
void seedServicesWithOneOutput(int count);

// A main window with two such services, shown and active (so that no active service window means
// the main window itself).
class TwoServicesWindow : public ::testing::Test {
 protected:
  TwoServicesWindow();
  ~TwoServicesWindow() override;
  void trigger(const char* entry);
  frmService* window(int n) const { return main_.ServiceWindows()[n - 1]; }

  ScopedMachineRoot root_;
  HookedOutputClass outputs_;
  frmMain main_;
};

}  // namespace kestrune::test
