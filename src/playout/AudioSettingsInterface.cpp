/*
 * Loads one profile's audio settings from the registry into an object and keeps the program-wide
 * pointer to such an object. LoadProfile checks the name before it builds the key, then replaces
 * the profile name and the three settings together. Values changed through the setters live only
 * in the object, so the next successful load overwrites them.
 */
#include "playout/AudioSettingsInterface.h"

#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "playout/ProfileLibrary.h"

namespace kestrune {

namespace {
AudioSettingsInterface* g_current = nullptr;
}

QString AudioSettingsInterface::defaultAudioFormat() { return QStringLiteral("PCM 44100 Hz 16 bit stereo"); }

QString AudioSettingsInterface::registryKey(const QString& profile) {
  return ProfileLibrary::defaultProfilesKey() + QLatin1Char('\\') + profile + QStringLiteral("\\AudioSettings");
}

bool AudioSettingsInterface::LoadProfile(const QString& profile, int, int) {
  // A refused name returns before any member is assigned, so the previously loaded profile stays
  // in effect.
  if (!ProfileLibrary::isAcceptableName(profile)) return false;
  using namespace RegistryTools;
  const QString key = registryKey(profile);
  profile_ = profile;
  // The upper limit of 32767 is the largest qint16, so the cast loses nothing.
  numberPlayers_ = qint16(
      ReadLongInRange(HKEY_LOCAL_MACHINE, key, QStringLiteral("NumberPlayers"), kDefaultNumberPlayers, 1, 32767));
  followLibraryFormat_ = ReadBoolean(HKEY_LOCAL_MACHINE, key, QStringLiteral("FollowLibraryFormat"), false);
  audioFormat_ = ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("AudioFormat"), defaultAudioFormat());
  if (debugMode_ != 0) {
    WriteDebugLine(QStringLiteral("AudioSettings: profile '%1', %2 players, format '%3'")
                       .arg(profile_)
                       .arg(numberPlayers_)
                       .arg(audioFormat_),
                   10);
  }
  return true;
}

AudioSettingsInterface* AudioSettingsInterface::current() { return g_current; }
void AudioSettingsInterface::setCurrent(AudioSettingsInterface* settings) { g_current = settings; }

}  // namespace kestrune
