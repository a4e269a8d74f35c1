// The IP/serial output's stored values and the previous version's import.
#include <algorithm>

#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

using RegistryTools::HKEY_LOCAL_MACHINE;

namespace {

// Each default below serves as the fallback in both the current and the previous version's read.
// The texts equal the member initializers in the class, so a new output and one read without these
// values behave alike; change both together.
const QString kTravelActivateDefault = QStringLiteral("TA=1{0D}{0A}");
const QString kTravelDeactivateDefault = QStringLiteral("TA=0{0D}{0A}");
const QString kSettingsDefault = QStringLiteral("9600,n,8,1");

// The "numeric value of a text": the number at its start, 0 when there is none.
qint32 numericValue(const QString& text) {
  const double v = GeneralTools::Val(text);
  // Clamped before the cast, because converting a double outside the 32-bit range is undefined in
  // C++. A fraction is cut toward zero, so "0.5" gives 0 and counts as off where the result is
  // used as a flag.
  return static_cast<qint32>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Limits instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
qint16 toInt16(qint32 v) { return static_cast<qint16>(std::clamp(v, -32768, 32767)); }

}  // namespace

QString cIPSerialOutput::RegistryKey(int ServiceNumber, int OutputNumber) const {
  // Both SaveSettings and ReadSettings take their key from here, so RegBaseType has to be set
  // before either runs.
  return OutputRegistryKey(ServiceNumber, RegBaseType, OutputNumber);
}

void cIPSerialOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = RegistryKey(ServiceNumber, OutputNumber);
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("Mode"), SerialMode, 0);
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Address"), SerialAddress, {});
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Settings"), Settings, {});
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("Handshaking"), HandShaking, 0);
  // Flags are stored as the numbers 1 and 0.
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("CloseAfterSend"), CloseAfterSend ? 1 : 0, 0);
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("SimpleTextFormat"), simpleTextFormat_, {});
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("AppendCharsFormat"), AppendCharsFormat, {});
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("AlternateStrings"), AlternateStrings, {});
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("AlternateStringsWhenEmpty"), AlternateStringsWhenEmpty ? 1 : 0, 1);
  // The last argument is the same constant ReadSettings falls back to; keep the two equal.
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("TravelActivateFormat"), TravelActivateFormat,
              kTravelActivateDefault);
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("TravelDeactivateFormat"), TravelDeactivateFormat,
              kTravelDeactivateDefault);
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("MaxNumberChars"), MaxNumberChars, 0);
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("UseSlowSend"), UseSlowSend ? 1 : 0, 0);
}

// True means only that values of the previous version were taken over. False is no failure: it
// comes back after a normal read as well as when there was nothing to read.
bool cIPSerialOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = RegistryKey(ServiceNumber, OutputNumber);
  // The key alone decides: once it exists, the previous version's values are not looked at again,
  // even if single values are absent.
  if (!KeyExists(HKEY_LOCAL_MACHINE, key)) {
    if (ReadLegacySettings(ServiceNumber, OutputNumber)) {
      // Stores the import, with its tags already upgraded, under the key checked above.
      SaveSettings(ServiceNumber, OutputNumber);
      return true;
    }
    // The import refused before it assigned anything, so the members keep what they had.
    return false;
  }
  SerialMode = ReadLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("Mode"), 0);
  SerialAddress = ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Address"), QStringLiteral("1"));
  Settings = ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Settings"), kSettingsDefault);
  HandShaking = ReadLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("Handshaking"), 0);
  CloseAfterSend = ReadBoolean(HKEY_LOCAL_MACHINE, key, QStringLiteral("CloseAfterSend"), false);
  // Falls back to the template the object holds now, not to a fixed default as the other values
  // do.
  simpleTextFormat_ = ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("SimpleTextFormat"), simpleTextFormat_);
  AppendCharsFormat = ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("AppendCharsFormat"), {});
  AlternateStrings = ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("AlternateStrings"), {});
  AlternateStringsWhenEmpty = ReadBoolean(HKEY_LOCAL_MACHINE, key, QStringLiteral("AlternateStringsWhenEmpty"), true);
  TravelActivateFormat =
      ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("TravelActivateFormat"), kTravelActivateDefault);
  TravelDeactivateFormat =
      ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("TravelDeactivateFormat"), kTravelDeactivateDefault);
  MaxNumberChars = ReadInteger16(HKEY_LOCAL_MACHINE, key, QStringLiteral("MaxNumberChars"), 0);
  UseSlowSend = ReadBoolean(HKEY_LOCAL_MACHINE, key, QStringLiteral("UseSlowSend"), false);
  return false;
}

// Once past the kind check this returns true even when no old value exists: every read has a
// fallback, so the output then gets COM port 1 and the default texts, and ReadSettings saves them.
bool cIPSerialOutput::ReadLegacySettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  // The previous version had IP/serial outputs only under "Serial"; a custom output's base has no
  // values there to take over.
  if (RegBaseType.compare(outputKindKey(outputtype::Serial), Qt::CaseInsensitive) != 0) return false;
  // One key holds the values of all the service's old outputs; the output number is part of each
  // value's name.
  const QString key = PreviousKindRegistryKey(ServiceNumber, QStringLiteral("Serial"));
  auto name = [&](const char* value) { return PreviousOutputValueName(QString::fromLatin1(value), OutputNumber); };
  // Only a COM number was kept, so 3 becomes the address "3", which the link's address parser
  // accepts as COM3.
  SerialAddress = QString::number(ReadLong(HKEY_LOCAL_MACHINE, key, name("CommPort"), 1));
  Settings = ReadString(HKEY_LOCAL_MACHINE, key, name("Settings"), kSettingsDefault);
  HandShaking = ReadLong(HKEY_LOCAL_MACHINE, key, name("Handshaking"), 0);
  simpleTextFormat_ = ReadString(HKEY_LOCAL_MACHINE, key, name("SimpleTextFormat"), kDefaultTemplate);
  AppendCharsFormat = ReadString(HKEY_LOCAL_MACHINE, key, name("AppendCharsFormat"), {});
  AlternateStrings = ReadString(HKEY_LOCAL_MACHINE, key, name("AlternateStrings"), {});
  // Read as text and judged by its number: "1" is on, "0" or "no" is off, and a missing value is
  // on.
  AlternateStringsWhenEmpty =
      numericValue(ReadString(HKEY_LOCAL_MACHINE, key, name("AlternateStringsWhenEmpty"), QStringLiteral("1"))) != 0;
  TravelActivateFormat = ReadString(HKEY_LOCAL_MACHINE, key, name("TravelActivateFormat"), kTravelActivateDefault);
  TravelDeactivateFormat =
      ReadString(HKEY_LOCAL_MACHINE, key, name("TravelDeactivateFormat"), kTravelDeactivateDefault);
  // A stored "70000" ends as 32767, and a missing value as 0, which means no limit.
  MaxNumberChars =
      toInt16(numericValue(ReadString(HKEY_LOCAL_MACHINE, key, name("MaxNumberChars"), QStringLiteral("0"))));
  UseSlowSend = numericValue(ReadString(HKEY_LOCAL_MACHINE, key, name("UseSlowSend"), QStringLiteral("0"))) != 0;
  // Set explicitly because the object may have held the TCP mode, while the address is now a COM
  // number. CloseAfterSend is not assigned here and keeps its value.
  SerialMode = 0;
  // Done only on import; a template read from the current key is used as stored.
  simpleTextFormat_ = UpgradeLegacyTags(simpleTextFormat_);
  return true;
}

}  // namespace kestrune
