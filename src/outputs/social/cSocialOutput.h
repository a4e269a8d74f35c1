#pragma once
// What the Twitter and the Facebook output share: at each update the template is rendered, cut at
// "####" into pieces, template-file names in each piece are expanded, and each new piece is handed
// to the kind's posting program (service/PostingPrograms.h), which posts it on its own. The output
// never learns whether a post went through, keeps no callback and only knows the codes 0 ("Off",
// a new object) and 4 ("OK", from the start on).
#include <QString>

#include "service/iKIVOutput.h"

namespace kestrune {

class cSocialOutput : public iKIVOutput {
 public:
  // A display name and icon (its picture file) for the properties dialog's caption and header;
  // nothing sets them for these kinds.
  QString CaptionOverride;
  QString IconOverride;
  QString RegBaseType;  // the kind key below the service's key
  QString UserName;     // the account's user name

  QString SimpleTextFormat() const override { return simpleTextFormat_; }
  void setSimpleTextFormat(const QString& value) override { simpleTextFormat_ = value; }
  bool StartOutput(iKIVOutputCallback* Callback) override;
  bool StopOutput() override;
  bool PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  // Posts each piece that is not empty and, unless the mode is 2, differs from the last piece
  // posted (letter case counts). Several pieces go one right after the other.
  bool UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool FinishOutput(cKIVService*, qint32) override { return false; }
  void SaveSettings(int ServiceNumber, int OutputNumber) override;
  bool ReadSettings(int ServiceNumber, int OutputNumber) override;
  qint32 Status() const override { return status_; }
  QString GetStatusString(qint32& StatusColor) const override;
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}

  // The last piece handed to the posting program; "" after a start or a stop.
  QString LastPostedText() const { return lastPostedText_; }

 protected:
  cSocialOutput(const QString& regBaseType, const QString& defaultTemplate);
  // Starts the posting program for one message.
  virtual void post(const QString& message) = 0;
  // The kind's own values below the output's key, beside "SimpleTextFormat" and "Username".
  virtual void saveOwnSettings(const QString& key) {}
  virtual void readOwnSettings(const QString& key) {}

 private:
  QString registryKey(int serviceNumber, int outputNumber) const;

  QString simpleTextFormat_;
  qint32 status_ = 0;
  QString lastPostedText_;
};

}  // namespace kestrune
