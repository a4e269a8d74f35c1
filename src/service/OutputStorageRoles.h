#pragma once
// Members of particular output classes that the service's registry loader calls, beside the
// common contract (the same scheme as service/OutputRoles.h: a class implements the small
// interface beside iKIVOutput).
//  - the File/FTP output (type 15) takes its previous-version settings from one of two old lists,
//    chosen by ReadLegacyFileInfo;
//  - any output may say that ReadSettings found its key but could not read it whole.
#include "service/iKIVOutput.h"

namespace kestrune {

class iKIVFileOutput {
 public:
  virtual ~iKIVFileOutput() = default;
  // False in a new object. ReadSettings imports the previous-version settings when the output's
  // own key is missing or this is true: from the old "Web" list when false (and then saves them at
  // once), from the old "File" list when true (and leaves the saving to its caller).
  virtual bool ReadLegacyFileInfo() const = 0;
  virtual void setReadLegacyFileInfo(bool value) = 0;
};

class iKIVOutputReadReport {
 public:
  virtual ~iKIVOutputReadReport() = default;
  // True after a ReadSettings that found the output's stored key but could not read it whole (a
  // broken value, a definition that is gone). The service then counts as loaded incompletely and
  // will not store over what it could not read. A ReadSettings that returns false without this
  // (nothing stored yet, defaults taken) is no such failure.
  virtual bool SettingsUnreadable() const = 0;
};

}  // namespace kestrune
