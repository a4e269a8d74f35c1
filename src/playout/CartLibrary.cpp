#include "playout/CartLibrary.h"

#include "common/RegistryTools.h"
#include "playout/AudioSettingsInterface.h"

namespace kestrune {

QString CartLibrary::registryKey() { return QStringLiteral("SOFTWARE\\Kestrune\\Playout\\Library"); }

AudioFormat CartLibrary::DefaultAudioFormat(int) const {
  return {RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE, registryKey(),
                                    QStringLiteral("DefaultAudioFormat"), AudioSettingsInterface::defaultAudioFormat())};
}

}  // namespace kestrune
