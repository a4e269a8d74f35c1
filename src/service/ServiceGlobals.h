#pragma once
// Program-wide values of the services' registry tree. The main window sets them at start-up,
// before the first service window is created; every service and every output reads them.
//
//   current tree:   HKEY_LOCAL_MACHINE "Software\Kestrune\Olvane KIV v4\Profiles\<profile>"
//   previous tree:  HKEY_LOCAL_MACHINE "Software\Kestrune\KIV v3\Profiles\<profile>"
//
// ServicesKey is where the services are read from and stored: the current tree, or the previous
// one while the main window imports it (ImportingPreviousVersion). Outputs never follow it: each
// output builds its own key below the current tree (OutputRegistryKey) and, only when that key
// is missing, imports from the previous tree (PreviousKindRegistryKey, PreviousOutputValueName).
#include <QString>

namespace kestrune {

// A service's control server listens on this + its control port (1 to 20); a relay output
// reaches another copy's service there.
inline constexpr int kControlPortBase = 6900;

// The profile name, as chosen at start-up (empty until then).
QString ProfileName();
void setProfileName(const QString& profile);

// The services key of the current profile below HKEY_LOCAL_MACHINE. Until it is set it is the
// current tree of ProfileName().
QString ServicesKey();
void setServicesKey(const QString& key);

// True while the previous version's tree is imported (initially false).
bool ImportingPreviousVersion();
void setImportingPreviousVersion(bool importing);

// "Software\Kestrune\Olvane KIV v4\Profiles\" + profile, and the previous version's
// "Software\Kestrune\KIV v3\Profiles\" + profile.
QString CurrentServicesKey(const QString& profile);
QString PreviousServicesKey(const QString& profile);

// The key of one service below ServicesKey(): ServicesKey() + "\Service" + number.
QString ServiceRegistryKey(int serviceNumber);

// An output's own key below the current tree, whatever ServicesKey() holds:
// CurrentServicesKey(ProfileName()) + "\Service" + service + "\" + kind key + "\Output" + output.
// The kind key is the current one of the type (service/OutputKinds.h).
QString OutputRegistryKey(int serviceNumber, int outputType, int outputNumber);
// The same with the kind key given as text: an output whose key word is a setting of its own
// (a custom output keeps its base's values under "Custom").
QString OutputRegistryKey(int serviceNumber, const QString& kindKey, int outputNumber);
// The previous version kept all outputs of one kind in the kind's key itself, with no key per
// output: PreviousServicesKey(ProfileName()) + "\Service" + service + "\" + old kind key ("Web",
// "File", "HTTPRequest", "Encoder", "DAB", "Serial", ...). Each value name there ends with the
// output number: output 1's request type is "RequestType1" below "...\Service1\HTTPRequest".
QString PreviousKindRegistryKey(int serviceNumber, const QString& previousKindKey);
// The name of an output's value below PreviousKindRegistryKey: `name` + the output number in
// decimal ("RequestType" and 1 give "RequestType1"; "Output2.SourceFileName" and 1 give the first
// update file's source of File/FTP output 2, whose names carry the output number in front).
QString PreviousOutputValueName(const QString& name, int outputNumber);

// The log folder of a service that has none: the playout system's message-log folder +
// "KIVMessages".
QString DefaultLoggingPath();

}  // namespace kestrune
