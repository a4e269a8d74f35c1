/*
 * Keeps the profile name, the services key and the import flag in one shared object and builds
 * registry key texts from them. The key functions only join texts and never open the registry.
 * They compose the text anew on each call, so a changed profile shows in the next key asked for,
 * not in one already handed out.
 */
#include "service/ServiceGlobals.h"

#include "platform/Paths.h"
#include "playout/PlayoutGeneralInterface.h"
#include "service/OutputKinds.h"

namespace kestrune {

namespace {
struct Globals {
  QString profileName;
  QString servicesKey;
  bool servicesKeySet = false;
  bool importing = false;
};
Globals& globals() {
  // Created on the first call, so a getter used before any setter finds the defaults.
  static Globals g;
  return g;
}
}  // namespace

QString ProfileName() { return globals().profileName; }
void setProfileName(const QString& profile) { globals().profileName = profile; }

QString ServicesKey() {
  const Globals& g = globals();
  // A flag of its own, not an empty text, tells whether a key was set, so an empty key that was
  // set is returned as it is. From then on a change of the profile no longer moves this key.
  return g.servicesKeySet ? g.servicesKey : CurrentServicesKey(g.profileName);
}
void setServicesKey(const QString& key) {
  globals().servicesKey = key;
  globals().servicesKeySet = true;
}

bool ImportingPreviousVersion() { return globals().importing; }
void setImportingPreviousVersion(bool importing) { globals().importing = importing; }

QString CurrentServicesKey(const QString& profile) {
  return QStringLiteral("Software\\Kestrune\\Olvane KIV v4\\Profiles\\") + profile;
}
QString PreviousServicesKey(const QString& profile) {
  return QStringLiteral("Software\\Kestrune\\KIV v3\\Profiles\\") + profile;
}

QString ServiceRegistryKey(int serviceNumber) {
  return ServicesKey() + QStringLiteral("\\Service") + QString::number(serviceNumber);
}

QString OutputRegistryKey(int serviceNumber, int outputType, int outputNumber) {
  return OutputRegistryKey(serviceNumber, outputKindKey(outputType), outputNumber);
}

QString OutputRegistryKey(int serviceNumber, const QString& kindKey, int outputNumber) {
  // Service 2, kind key "Custom" and output 1 end the key in "\Service2\Custom\Output1".
  return CurrentServicesKey(ProfileName()) + QStringLiteral("\\Service") + QString::number(serviceNumber) +
         QLatin1Char('\\') + kindKey + QStringLiteral("\\Output") + QString::number(outputNumber);
}

QString PreviousKindRegistryKey(int serviceNumber, const QString& previousKindKey) {
  return PreviousServicesKey(ProfileName()) + QStringLiteral("\\Service") + QString::number(serviceNumber) +
         QLatin1Char('\\') + previousKindKey;
}

QString PreviousOutputValueName(const QString& name, int outputNumber) { return name + QString::number(outputNumber); }

// The general interface is asked afresh every time: its folders are settings that may change.
QString DefaultLoggingPath() {
  // Lives in the function's outer scope because `general` may point to it until the return.
  const PlayoutGeneralInterface fallback;
  const PlayoutGeneralInterface* general = PlayoutGeneralInterface::current();
  if (!general) general = &fallback;
  return joinPath(general->fileLocation(PlayoutGeneralInterface::kMessageLogFolder), QStringLiteral("KIVMessages"));
}

}  // namespace kestrune
