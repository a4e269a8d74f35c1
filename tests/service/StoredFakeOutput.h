#pragma once
// Stand-ins of the output classes for the registry storage tests: each keeps three settings below
// its own key in the current tree, as the real classes do, and imports them from the previous
// tree when that key is missing (File/FTP, HTTP, IP/serial, DAB and streaming-server kinds; the
// others keep their defaults).
//
//   "Label" (text), "Port" (DWORD), "Template" (text; the simple-text template)
//
// The stored key can make an output fail: a DWORD "ThrowOnRead" = 1 makes ReadSettings throw, a
// DWORD "Broken" = 1 makes it report its settings unreadable. Previous-version values are texts.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "service/OutputFactory.h"
#include "service/OutputStorageRoles.h"
#include "service/iKIVOutput.h"

namespace kestrune {
class cKIVService;
}

namespace kestrune::test {

// Adds the output to the service's list of that type.
void addOutputOfType(cKIVService& service, int type, iKIVOutputPtr output);

class StoredFakeOutput : public iKIVOutput, public iKIVFileOutput, public iKIVOutputReadReport {
 public:
  explicit StoredFakeOutput(qint32 type) : type_(type) {}

  QString Label = QStringLiteral("default");
  qint32 Port = 0;
  bool throwOnSave = false;
  bool readResult = false;  // what the last ReadSettings returned
  bool imported = false;    // the last ReadSettings took the previous version's values
  int stops = 0;

  // Runs at the start of every SaveSettings of every fake (the store tests' probe and kill points).
  static std::function<void(StoredFakeOutput& output, int ServiceNumber, int OutputNumber)>& onSave();

  QString SimpleTextFormat() const override { return template_; }
  void setSimpleTextFormat(const QString& value) override { template_ = value; }
  bool StartOutput(iKIVOutputCallback*) override { return true; }
  bool StopOutput() override {
    ++stops;
    return true;
  }
  bool PrepareOutput(cKIVService*, qint32) override { return true; }
  bool UpdateOutput(cKIVService*, qint32) override { return true; }
  bool FinishOutput(cKIVService*, qint32) override { return true; }
  void SaveSettings(int ServiceNumber, int OutputNumber) override;
  bool ReadSettings(int ServiceNumber, int OutputNumber) override;
  qint32 Status() const override { return 0; }
  qint32 outputType() const override { return type_; }
  QString GetShortTypeDescription() const override { return Label; }
  QString GetStatusString(qint32& StatusColor) const override {
    StatusColor = 16777215;
    return QStringLiteral("Off");
  }
  QString GetInformationString() const override { return Label; }
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}

  bool ReadLegacyFileInfo() const override { return readLegacy_; }
  void setReadLegacyFileInfo(bool value) override { readLegacy_ = value; }
  bool SettingsUnreadable() const override { return unreadable_; }

 private:
  bool importPrevious(int ServiceNumber, int OutputNumber);
  qint32 type_;
  QString template_;
  bool readLegacy_ = false;
  bool unreadable_ = false;
};

std::shared_ptr<StoredFakeOutput> makeStored(qint32 type, const QString& label, qint32 port, const QString& templ = {});
// The fake of an output taken from a service's list (none when it is not a fake).
std::shared_ptr<StoredFakeOutput> storedFake(const iKIVOutputPtr& output);

// Registers the fake class for all nine kinds for the lifetime of the object.
class ScopedStoredFakeClasses {
 public:
  ScopedStoredFakeClasses();
  ~ScopedStoredFakeClasses();  // restores in the reverse order
  // Leaves the kind without a class (as when its library is missing).
  void withoutClass(int outputType);

 private:
  std::vector<std::unique_ptr<outputfactory::ScopedOutputClass>> classes_;
};

// The same, for good (the helper process).
void registerStoredFakeClasses();

}  // namespace kestrune::test
