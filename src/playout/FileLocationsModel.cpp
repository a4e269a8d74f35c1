/*
 * Holds an editable copy of the folders in force and writes it back to the registry as one batch.
 * The constructor fills the rows, setFolder changes only the copy, and changed and apply work on
 * its normalised form. An empty folder stands for the default throughout, so it is never stored as
 * empty text.
 */
#include "playout/FileLocationsModel.h"

#include "platform/Registry.h"
#include "playout/PlayoutGeneralInterface.h"

namespace kestrune {

QString FileLocationsModel::description(int number) {
  switch (number) {
    case PlayoutGeneralInterface::kDataFolder:
      return QStringLiteral("Cart store data");
    case PlayoutGeneralInterface::kAudioFolder:
      return QStringLiteral("Audio files");
    case PlayoutGeneralInterface::kPictureFolder:
      return QStringLiteral("Cart pictures");
    case PlayoutGeneralInterface::kMessageLogFolder:
      return QStringLiteral("Message logs");
    case PlayoutGeneralInterface::kTemplateFolder:
      return QStringLiteral("Templates");
    default:
      return QStringLiteral("Folder %1").arg(number);
  }
}

FileLocationsModel::FileLocationsModel() {
  PlayoutGeneralInterface general;
  for (int number : PlayoutGeneralInterface::folderNumbers()) {
    const QString folder = general.fileLocation(number);
    rows_.push_back({number, description(number), folder, folder});
  }
}

// A row past the end is ignored, and the text stays as typed until apply normalises it.
void FileLocationsModel::setFolder(size_t row, const QString& folder) {
  if (row < rows_.size()) rows_[row].folder = folder;
}

bool FileLocationsModel::changed() const {
  for (const Row& r : rows_) {
    const QString now = PlayoutGeneralInterface::normalisedFolder(r.folder);
    const QString shown = now.isEmpty() ? PlayoutGeneralInterface::defaultFileLocation(r.number) : now;
    if (shown != r.original) return true;
  }
  return false;
}

bool FileLocationsModel::apply() {
  if (!changed()) return false;
  RegistryBatch batch;
  const QString key = PlayoutGeneralInterface::registryKey();
  // The batch covers every row, not just the edited ones, so a folder equal to its default also
  // has its value deleted.
  for (const Row& r : rows_) {
    const QString folder = PlayoutGeneralInterface::normalisedFolder(r.folder);
    const QString name = QString::number(r.number);
    if (folder.isEmpty() || folder == PlayoutGeneralInterface::defaultFileLocation(r.number)) {
      batch.deleteValue(RegRoot::LocalMachine, key, name);
    } else {
      batch.setString(RegRoot::LocalMachine, key, name, folder);
    }
  }
  if (!Registry::instance().apply(batch)) return false;
  // Only a successful write moves the originals on; after a failure the edits stay and apply can
  // be tried again.
  for (Row& r : rows_) {
    const QString folder = PlayoutGeneralInterface::normalisedFolder(r.folder);
    r.original = r.folder = folder.isEmpty() ? PlayoutGeneralInterface::defaultFileLocation(r.number) : folder;
  }
  return true;
}

}  // namespace kestrune
