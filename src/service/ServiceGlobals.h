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
// is missing, imports from the previous tree (PreviousOutputRegistryKey).
#include <QString>

namespace kestrune {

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
// The same output's key in the previous tree below the given old kind key ("Web", "File",
// "HTTPRequest", "DAB", ...): PreviousServicesKey(ProfileName()) + "\Service" + service + "\" +
// kind key + "\Output" + output.
QString PreviousOutputRegistryKey(int serviceNumber, const QString& previousKindKey, int outputNumber);

}  // namespace kestrune
