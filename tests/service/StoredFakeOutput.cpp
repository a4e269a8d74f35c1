/*
 * Stands in for a real output by keeping a label, a port and a template in the registry, and by
 * failing on request. SaveSettings() writes under the current key, and ReadSettings() reads from
 * there or, when that key is missing or the old list is asked for, goes through importPrevious().
 * The save hook and the throw come before the first write, so a test can look at the registry, or
 * break the store, at that moment. The classes at the end make the output factory produce these
 * objects for each kind.
 */
#include "StoredFakeOutput.h"

#include <stdexcept>

#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "platform/Registry.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "service/ServiceOutputs.h"
#include "service/cKIVService.h"

namespace kestrune::test {

namespace {
constexpr RegRoot HKLM = RegRoot::LocalMachine;

// The key of this kind in the previous tree; empty for the kinds that import nothing.
QString previousKindKey(qint32 type, bool fileList) {
  // FileFTP outputs had two old keys: "File" when the old file list is being read, otherwise
  // "Web".
  switch (type) {
    case outputtype::FileFTP:
      return fileList ? QStringLiteral("File") : QStringLiteral("Web");
    case outputtype::HTTP:
      return QStringLiteral("HTTPRequest");
    case outputtype::Serial:
    case outputtype::DAB:
    case outputtype::Encoder:
      return outputKindKey(type);
    default:
      return {};
  }
}
}  // namespace

// One hook serves all objects, so whoever sets it must also clear it.
std::function<void(StoredFakeOutput&, int, int)>& StoredFakeOutput::onSave() {
  static std::function<void(StoredFakeOutput&, int, int)> hook;
  return hook;
}

void StoredFakeOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  if (onSave()) onSave()(*this, ServiceNumber, OutputNumber);
  if (throwOnSave) throw std::runtime_error("the fake output refuses to save");
  const QString key = OutputRegistryKey(ServiceNumber, type_, OutputNumber);
  RegistryTools::WriteString(HKLM, key, QStringLiteral("Label"), Label);
  RegistryTools::WriteLong(HKLM, key, QStringLiteral("Port"), Port);
  RegistryTools::WriteString(HKLM, key, QStringLiteral("Template"), template_);
}

bool StoredFakeOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  // Cleared first, so that reading the same object again does not carry over the result of an
  // earlier read.
  imported = false;
  unreadable_ = false;
  const QString key = OutputRegistryKey(ServiceNumber, type_, OutputNumber);
  // An old list is read even if the current key exists already.
  if (readLegacy_ || !RegistryTools::KeyExists(HKLM, key)) {
    readResult = importPrevious(ServiceNumber, OutputNumber);
    return readResult;
  }
  if (RegistryTools::ReadLong(HKLM, key, QStringLiteral("ThrowOnRead"), 0) != 0)
    throw std::runtime_error("the fake output cannot read its key");
  // Unlike ThrowOnRead, this only marks the output; the values below are still read.
  unreadable_ = RegistryTools::ReadLong(HKLM, key, QStringLiteral("Broken"), 0) != 0;
  Label = RegistryTools::ReadString(HKLM, key, QStringLiteral("Label"), QStringLiteral("default"));
  Port = RegistryTools::ReadLong(HKLM, key, QStringLiteral("Port"), 0);
  template_ = RegistryTools::ReadString(HKLM, key, QStringLiteral("Template"));
  readResult = true;
  return true;
}

bool StoredFakeOutput::importPrevious(int ServiceNumber, int OutputNumber) {
  const QString kind = previousKindKey(type_, readLegacy_);
  if (kind.isEmpty()) return false;  // defaults
  // All outputs of the old kind share one key; their value names end with the output number.
  const QString old = PreviousKindRegistryKey(ServiceNumber, kind);
  // Adds the output number to a value name, so that the outputs sharing the old key stay apart.
  auto name = [OutputNumber](const char* n) { return PreviousOutputValueName(QString::fromLatin1(n), OutputNumber); };
  // The label decides whether the old output exists. Without it nothing is changed and the caller
  // gets false, even if a port or template is stored.
  if (!Registry::instance().value(RegRoot::LocalMachine, old, name("Label"))) return false;
  Label = RegistryTools::ReadString(HKLM, old, name("Label"));
  // The old tree holds the port as text, so it is turned into a number; a missing port counts as
  // 0.
  Port = int(GeneralTools::Val(RegistryTools::ReadString(HKLM, old, name("Port"), QStringLiteral("0"))));
  template_ = RegistryTools::ReadString(HKLM, old, name("Template"));
  imported = true;
  // Saved at once under the current tree, except the old "File" list, which the loader saves.
  if (!readLegacy_) SaveSettings(ServiceNumber, OutputNumber);
  return true;
}

std::shared_ptr<StoredFakeOutput> makeStored(qint32 type, const QString& label, qint32 port, const QString& templ) {
  auto o = std::make_shared<StoredFakeOutput>(type);
  o->Label = label;
  o->Port = port;
  o->setSimpleTextFormat(templ);
  return o;
}

// Gives null for an empty pointer and for an output of another class.
std::shared_ptr<StoredFakeOutput> storedFake(const iKIVOutputPtr& output) {
  return std::dynamic_pointer_cast<StoredFakeOutput>(output);
}

ScopedStoredFakeClasses::ScopedStoredFakeClasses() {
  for (int type : kOutputTypesInUpdateOrder)
    classes_.push_back(std::make_unique<outputfactory::ScopedOutputClass>(
        type, [type] { return std::make_shared<StoredFakeOutput>(type); }));
}

// Removes the registrations in the reverse of the order they were made, so one added by
// withoutClass() goes before the one it covers. The vector's own destructor promises no such
// order.
ScopedStoredFakeClasses::~ScopedStoredFakeClasses() {
  while (!classes_.empty()) classes_.pop_back();
}

// Lays an empty class over the one registered in the constructor; it lasts until this object is
// destroyed.
void ScopedStoredFakeClasses::withoutClass(int outputType) {
  classes_.push_back(std::make_unique<outputfactory::ScopedOutputClass>(outputType, nullptr));
}

// Unlike the scoped class above, nothing here takes these registrations back.
void registerStoredFakeClasses() {
  for (int type : kOutputTypesInUpdateOrder)
    outputfactory::registerOutputClass(type, [type] { return std::make_shared<StoredFakeOutput>(type); });
}

void addOutputOfType(cKIVService& s, int type, iKIVOutputPtr o) { addServiceOutput(s, type, std::move(o)); }

}  // namespace kestrune::test
