#include "playout/PlayoutGeneralInterface.h"

#include "platform/Paths.h"
#include "platform/Registry.h"

namespace kestrune {

namespace {
PlayoutGeneralInterface* g_current = nullptr;
}

QString PlayoutGeneralInterface::registryKey() { return QStringLiteral("SOFTWARE\\Kestrune\\Playout\\FileLocations"); }

QString PlayoutGeneralInterface::playoutFolder() { return joinPath(machineRoot(), QStringLiteral("Playout")); }

QString PlayoutGeneralInterface::defaultFileLocation(int index) {
  const char* sub = nullptr;
  switch (index) {
    case kDataFolder:
      sub = "Data";
      break;
    case kAudioFolder:
      sub = "Audio";
      break;
    case kPictureFolder:
      sub = "Pictures";
      break;
    case kMessageLogFolder:
      sub = "Logs";
      break;
    case kTemplateFolder:
      sub = "Templates";
      break;
    default:
      return playoutFolder();
  }
  return joinPath(playoutFolder(), QString::fromLatin1(sub));
}

QString PlayoutGeneralInterface::fileLocation(int index) const {
  const auto v = Registry::instance().value(RegRoot::LocalMachine, registryKey(), QString::number(index));
  QString folder;
  if (v && v->type == RegValue::Type::String && !v->text.trimmed().isEmpty()) {
    folder = nativePath(v->text.trimmed());
  } else {
    folder = defaultFileLocation(index);
  }
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

PlayoutGeneralInterface* PlayoutGeneralInterface::current() { return g_current; }
void PlayoutGeneralInterface::setCurrent(PlayoutGeneralInterface* general) { g_current = general; }

}  // namespace kestrune
