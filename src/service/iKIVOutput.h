#pragma once
// The contract every output class implements. The service and the service window deal with an
// output only through these members; an output catches its own failures and reports them through
// Status and GetStatusString (code 5 and its own text as a rule). The Boolean results are not acted
// upon by the callers.
#include <QString>
#include <memory>

namespace kestrune {

class cKIVService;
class iKIVOutputCallback;

class iKIVOutput {
 public:
  virtual ~iKIVOutput() = default;

  // 1. The output's simple-text template: replaces the simple-text tag when the output renders
  // its main template; kept among the output's settings.
  virtual QString SimpleTextFormat() const = 0;
  virtual void setSimpleTextFormat(const QString& value) = 0;
  // 2. Begins the output's work; keeps the callback when the output reports state changes.
  virtual bool StartOutput(iKIVOutputCallback* Callback) = 0;
  // 3. Closes what the output holds open. A second stop, or a stop before any start, is harmless.
  virtual bool StopOutput() = 0;
  // 4-6. The three passes of an update. All three come even when preparing failed; the mode is one
  // and the same for every output of an update and is never changed by an output.
  virtual bool PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) = 0;
  virtual bool UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) = 0;
  virtual bool FinishOutput(cKIVService* ParentService, qint32 ForceUpdateMode) = 0;
  // 7-8. The output's values below its own registry key.
  virtual void SaveSettings(int ServiceNumber, int OutputNumber) = 0;
  virtual bool ReadSettings(int ServiceNumber, int OutputNumber) = 0;
  // 9. The current status code (outputstatus::...).
  virtual qint32 Status() const = 0;
  // 10. The fixed type number of the class (outputtype::...); a custom output answers 3.
  virtual qint32 outputType() const = 0;
  // 11. A short name of the output's kind.
  virtual QString GetShortTypeDescription() const = 0;
  // 12. Text and colour (statuscolour::...) of the current status code.
  virtual QString GetStatusString(qint32& StatusColor) const = 0;
  // 13. A one-line description of the output's destination.
  virtual QString GetInformationString() const = 0;
  // 14-15. The playout system's controller logged on or off. Only the DAB output acts on them.
  virtual void ControllerConnected(cKIVService* ParentService) = 0;
  virtual void ControllerDisconnected(cKIVService* ParentService) = 0;
};

// Outputs are shared: the service's lists and whoever else holds one keep it alive.
using iKIVOutputPtr = std::shared_ptr<iKIVOutput>;

}  // namespace kestrune
