/*
 * Turns a type number or a kind key into a new output object by calling the creator registered for
 * it. Creators sit in one table, indexed by type number and filled by registration before objects
 * are asked for. Keys are first translated to numbers, so both ways of asking end in the same
 * lookup and the same error handling.
 */
#include "service/OutputFactory.h"

#include <array>
#include <exception>

#include "common/DebugLog.h"
#include "service/OutputKinds.h"

namespace kestrune::outputfactory {

namespace {
std::array<Creator, kNumberOutputTypes + 1>& creators() {
  static std::array<Creator, kNumberOutputTypes + 1> c;
  return c;
}
}  // namespace

bool registerOutputClass(int outputType, Creator create) {
  if (!isOutputKind(outputType)) return false;
  creators()[outputType] = std::move(create);
  return true;
}

bool hasOutputClass(int outputType) { return isOutputKind(outputType) && bool(creators()[outputType]); }

iKIVOutputPtr createOutput(int outputType) {
  if (!hasOutputClass(outputType)) return nullptr;
  try {
    return creators()[outputType]();
  } catch (const std::exception& e) {
    WriteDebugLine(QStringLiteral("Creating a %1 output failed: %2")
                       .arg(outputKindKey(outputType), QString::fromLocal8Bit(e.what())),
                   5);
  } catch (...) {
    WriteDebugLine(QStringLiteral("Creating a %1 output failed").arg(outputKindKey(outputType)), 5);
  }
  return nullptr;
}

// An unknown key becomes 0, which has no class, so the result is null. Old keys are not accepted
// here: "Web" gives null.
iKIVOutputPtr createOutput(const QString& kindKey) { return createOutput(outputTypeOfKindKey(kindKey)); }

int outputTypeOfKindKey(const QString& kindKey, bool previousVersion) {
  // Current keys are tried first. "httprequest" matches none of them, so it gives 14 with
  // previousVersion and 0 without.
  for (int type : kOutputTypesInUpdateOrder)
    if (kindKey.compare(outputKindKey(type), Qt::CaseInsensitive) == 0) return type;
  if (previousVersion) {
    if (kindKey.compare(QLatin1String("Web"), Qt::CaseInsensitive) == 0 ||
        kindKey.compare(QLatin1String("File"), Qt::CaseInsensitive) == 0)
      return outputtype::FileFTP;
    if (kindKey.compare(QLatin1String("HTTPRequest"), Qt::CaseInsensitive) == 0) return outputtype::HTTP;
  }
  return 0;
}

ScopedOutputClass::ScopedOutputClass(int outputType, Creator create) : type_(outputType) {
  if (isOutputKind(type_)) previous_ = creators()[type_];
  registerOutputClass(type_, std::move(create));
}

// Objects for the same type must end in reverse order of creation, since each puts back what it
// found.
ScopedOutputClass::~ScopedOutputClass() { registerOutputClass(type_, std::move(previous_)); }

}  // namespace kestrune::outputfactory
