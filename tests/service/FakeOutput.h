#pragma once
// Test stand-ins of the output classes and of the service window's listening: every call an
// output receives and every signal the service raises is written, in order, to one journal.
#include <QStringList>
#include <functional>

#include "service/OutputRoles.h"
#include "service/cKIVService.h"

namespace kestrune::test {

using Journal = QStringList;

// Takes every role a real output class can have (encoder and serial sends, custom wrapper), so a
// test can show that the service uses a role only on the kinds it belongs to.
class FakeOutput : public iKIVOutput, public iKIVEncoderOutput, public iKIVSerialOutput, public iKIVCustomOutput {
 public:
  FakeOutput(Journal* journal, qint32 type, QString label);
  ~FakeOutput() override;

  // Runs before each call is recorded; may throw, run the message loop or reach the service.
  std::function<void(const QString& call)> onCall;
  qint32 status = 0;
  iKIVOutputPtr base;  // BaseOutput of a custom output
  int stops = 0;
  int starts = 0;

  QString SimpleTextFormat() const override { return simpleText_; }
  void setSimpleTextFormat(const QString& value) override { simpleText_ = value; }
  bool StartOutput(iKIVOutputCallback* Callback) override;
  bool StopOutput() override;
  bool PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool FinishOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  void SaveSettings(int, int) override {}
  bool ReadSettings(int, int) override { return true; }
  qint32 Status() const override { return status; }
  qint32 outputType() const override { return type_; }
  QString GetShortTypeDescription() const override { return label_; }
  QString GetStatusString(qint32& StatusColor) const override;
  QString GetInformationString() const override { return label_; }
  void ControllerConnected(cKIVService* ParentService) override;
  void ControllerDisconnected(cKIVService* ParentService) override;

  bool SendHTTPRequest(const QString& scriptCommand) override;
  bool SendString(cKIVService* ParentService, const QString& strString) override;
  void TravelActivateFlag(cKIVService* ParentService) override;
  void TravelClearFlag(cKIVService* ParentService) override;

  iKIVOutputPtr BaseOutput() const override { return base; }
  bool LoadFromIni(const QString&, bool) override { return false; }
  bool AskForVariables() override { return false; }
  qint32 ActualOutputType() const override { return 0; }
  QString OutputName() const override { return label_; }
  QString IconFilePath() const override { return {}; }

 private:
  void record(const QString& call);
  Journal* journal_;
  qint32 type_;
  QString label_;
  QString simpleText_;
};

std::shared_ptr<FakeOutput> makeOutput(Journal* journal, qint32 type, const QString& label);

// Adds the output to the service's list of its type; returns its number.
int addToService(cKIVService& service, qint32 type, iKIVOutputPtr output);

// Records the service's signals in the journal: "UpdateStarted", "Starting(14,1)", ...
void recordSignals(cKIVService& service, Journal* journal);

// A service whose loader-side members a test may reach.
class TestService : public cKIVService {
 public:
  using cKIVService::ClearService;
  using cKIVService::setServiceNumber;
};

}  // namespace kestrune::test
