#pragma once
// What the support-file generator tells the window that drives it. Every handler runs on the
// user-interface thread while the generator's call is in progress; a handler that sets `cancel`
// stops the running creation or upload.
#include <QString>

namespace kestrune {

class SupportFileEvents {
 public:
  virtual ~SupportFileEvents() = default;
  virtual void CreateStarted() {}
  virtual void CreateProgress(float percentage, bool& cancel) {}
  virtual void CreateFinished(const QString& fileName) {}
  virtual void CreateFailed(qint32 code, const QString& description) {}
  virtual void UploadStarted() {}
  virtual void UploadProgress(float percentage, bool& cancel) {}
  virtual void UploadFinished() {}
  virtual void UploadFailed(qint32 code, const QString& description) {}
  // Before an upload that may take long (kLargeFileWarning): `cancel` ends it before it starts.
  virtual void Warning(qint32 code, bool& cancel) {}
  virtual void Saved(const QString& fileName) {}
  virtual void SaveFailed(const QString& fileName, const QString& description) {}
};

}  // namespace kestrune
