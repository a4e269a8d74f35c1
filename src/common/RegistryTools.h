#pragma once
// The registry utility object on the registry stand-in (platform/Registry.h). Key paths keep "\"
// as the Windows program wrote them; key and value names match without regard to case.
// Inside a RegistryTools::WriteGroup (common/RegistryWriteGroup.h) the writers gather their
// changes into one atomic write and the readers see them at once.
#include <QString>

#include "platform/Registry.h"

namespace kestrune::RegistryTools {

constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;
constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;

bool KeyExists(RegRoot root, const QString& key);

// The stored text, or `defaultValue` when the key or the value is missing. A DWORD value reads
// as its decimal text (signed).
QString ReadString(RegRoot root, const QString& key, const QString& name, const QString& defaultValue = {});

// The stored DWORD as a signed 32-bit number (0xFFFFFFFF reads as -1), or `defaultValue` when the
// key or the value is missing. A text value reads by its leading number (Val); a text that holds
// no number gives the default.
qint32 ReadLong(RegRoot root, const QString& key, const QString& name, qint32 defaultValue = 0);

// Readers for settings held in a narrower variable: a stored number outside the range is clamped
// to it, with a debug line naming the key and the value, instead of wrapping around.
qint16 ReadInteger16(RegRoot root, const QString& key, const QString& name, qint16 defaultValue = 0);
qint32 ReadLongInRange(RegRoot root, const QString& key, const QString& name, qint32 defaultValue, qint32 minimum,
                       qint32 maximum);
// Any non-zero DWORD is True.
bool ReadBoolean(RegRoot root, const QString& key, const QString& name, bool defaultValue = false);

// Store the value, creating the key; the value is written whatever `defaultValue` is (callers
// pass the setting's default). False when the hive could not be written.
bool WriteString(RegRoot root, const QString& key, const QString& name, const QString& value,
                 const QString& defaultValue = {});
bool WriteLong(RegRoot root, const QString& key, const QString& name, qint32 value, qint32 defaultValue = 0);

// Deletes the key with its whole subtree; a missing key is no error.
bool DeleteKey(RegRoot root, const QString& key);
// Removes one value; a missing value is no error.
bool DeleteValue(RegRoot root, const QString& key, const QString& name);

// The key's text in an INI file's section (GetPrivateProfileString), or `defaultValue`.
QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue, const QString& iniPath);

}  // namespace kestrune::RegistryTools
