/*
 * Answers library-wide questions from two sources: the default audio format is read from the
 * registry at each call, while category numbers come from the cart store.
 */
#include "playout/CartLibrary.h"

#include "common/RegistryTools.h"
#include "playout/AudioSettingsInterface.h"
#include "playout/CartStore.h"

namespace kestrune {

QString CartLibrary::registryKey() { return QStringLiteral("SOFTWARE\\Kestrune\\Playout\\Library"); }

AudioFormat CartLibrary::DefaultAudioFormat(int) const {
  return {RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE, registryKey(),
                                    QStringLiteral("DefaultAudioFormat"),
                                    AudioSettingsInterface::defaultAudioFormat())};
}

qint32 CartLibrary::CategoryNumber(const QString& categoryName, int) const {
  // Without a store the result is 0, the same as for an unknown category.
  return store_ ? store_->categoryNumber(categoryName) : 0;
}

}  // namespace kestrune
