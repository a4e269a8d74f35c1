/*
 * Resolves where the playout system's folders are and builds the profile, cart store and support
 * file operations on top of that. Each path goes through one lookup, which takes a registry value
 * if a usable one is stored and otherwise a default below the machine root. The lookup caches
 * nothing, so a folder changed in the registry counts from the next call. The cart store is the
 * exception: it keeps the path it was created with until the profile is reloaded. The program-wide
 * object and the dialog opener are static state shared by all instances.
 */
#include "playout/PlayoutGeneralInterface.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include "common/DateTimeTools.h"
#include "common/DebugLog.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "playout/CartStore.h"
#include "playout/ProfileLibrary.h"

namespace kestrune {

namespace {
PlayoutGeneralInterface* g_current = nullptr;

// The opener lives in a function-local static, so it exists on first use even if another file's
// static initialisation asks for it. It starts out empty, which means that no dialog is installed.
PlayoutGeneralInterface::FileLocationsOpener& fileLocationsOpener() {
  static PlayoutGeneralInterface::FileLocationsOpener opener;
  return opener;
}
}  // namespace

// ---- Play logs ----------------------------------------------------------------------------------

QString LogFileList::fileNameOfDay(qint32 day) {
  return QStringLiteral("PlayLog-") + DateTimeTools::DaySerialToDate(day).toString(QStringLiteral("yyyyMMdd")) +
         QStringLiteral(".log");
}

QStringList LogFileList::GetLogFiles(qint32 firstDay, qint32 lastDay) const {
  QStringList files;
  // The folder lookup depends only on the registry and the defaults, so a temporary object serves
  // as well as the program-wide one and works before that one is set.
  PlayoutGeneralInterface folders;
  const QString folder = folders.fileLocation(PlayoutGeneralInterface::kMessageLogFolder);
  // A year of logs at most: a support file never wants more, and a wrong date cannot make it loop long.
  for (qint32 day = firstDay; day <= lastDay && day - firstDay <= 366; ++day) {
    const QString path = joinPath(folder, fileNameOfDay(day));
    // Days without a log are skipped silently, so the result can be shorter than the range, or
    // empty.
    if (QFileInfo(path).isFile()) files << path;
  }
  return files;
}

// ---- Folders ------------------------------------------------------------------------------------

PlayoutGeneralInterface::PlayoutGeneralInterface() = default;

PlayoutGeneralInterface::~PlayoutGeneralInterface() {
  // Clears the program-wide pointer only if it is this object. A temporary such as the one in
  // GetLogFiles must not unset it.
  if (g_current == this) g_current = nullptr;
}

const QList<int>& PlayoutGeneralInterface::folderNumbers() {
  static const QList<int> numbers{kDataFolder, kAudioFolder, kPictureFolder, kMessageLogFolder, kTemplateFolder};
  return numbers;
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
      // A number without its own folder falls back to the playout folder, so fileLocation has a
      // path for any index.
      return playoutFolder();
  }
  return joinPath(playoutFolder(), QString::fromLatin1(sub));
}

QString PlayoutGeneralInterface::normalisedFolder(const QString& text) {
  // Trimming comes first, so blanks after a final separator cannot hide it from the loop below.
  // That loop keeps the last character, so "/" stays "/" while "/srv/audio//" becomes
  // "/srv/audio".
  QString folder = nativePath(text.trimmed());
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

QString PlayoutGeneralInterface::fileLocation(int index) const {
  const auto v = Registry::instance().value(RegRoot::LocalMachine, registryKey(), QString::number(index));
  // A missing value, one that is not a string and one that is blank all end as an empty text here,
  // and so select the default.
  const QString folder = v && v->type == RegValue::Type::String ? normalisedFolder(v->text) : QString();
  return folder.isEmpty() ? defaultFileLocation(index) : folder;
}

// ---- Profile and program ------------------------------------------------------------------------

CartStore* PlayoutGeneralInterface::PlayoutAudio() {
  // The data folder is read only when the store is created. Later calls return the same object
  // even if the folder has moved since; ReloadProfile handles that case.
  if (!cartStore_) {
    cartStore_ = std::make_unique<CartStore>(joinPath(fileLocation(kDataFolder), CartStore::fileName()));
  }
  return cartStore_.get();
}

int PlayoutGeneralInterface::OpenProfile(const QString& profile, bool usePlayoutInterfaces, int, int) {
  // The name is checked before it becomes part of a registry path. On either failure the
  // previously opened profile stays in place, because profile_ is assigned only after both checks.
  if (!ProfileLibrary::isAcceptableName(profile)) return 0;
  const QString key = ProfileLibrary::defaultProfilesKey() + QLatin1Char('\\') + profile;
  if (!Registry::instance().keyExists(RegRoot::LocalMachine, key) &&
      !Registry::instance().createKey(RegRoot::LocalMachine, key)) {
    return 0;
  }
  profile_ = profile;
  if (usePlayoutInterfaces) {
    // The folders are looked up one by one, so the configured locations are created rather than
    // the defaults. The return value speaks for the profile, not for these folders.
    for (int number : folderNumbers()) ensureFolder(fileLocation(number));
  }
  if (debugMode_ != 0) WriteDebugLine(QStringLiteral("StationCore: opened profile '%1'").arg(profile), 10);
  return 1;
}

bool PlayoutGeneralInterface::AttachApplication(QCoreApplication* application, bool) {
  if (!application) return false;
  // Only the pointer is kept; the application object stays owned by the caller.
  application_ = application;
  return true;
}

bool PlayoutGeneralInterface::ReloadProfile(const QString& profile, bool usePlayoutInterfaces) {
  if (OpenProfile(profile, usePlayoutInterfaces) == 0) return false;
  // A store that was never created needs nothing here, as PlayoutAudio will read the current
  // folder on first use.
  if (cartStore_) {
    const QString path = joinPath(fileLocation(kDataFolder), CartStore::fileName());
    // Absolute paths are compared so that two spellings of one file do not cause a reopen.
    // Reopening the existing object keeps pointers handed out by PlayoutAudio valid.
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(cartStore_->path()).absoluteFilePath()) {
      cartStore_->reopen(path);
    }
  }
  return true;
}

bool PlayoutGeneralInterface::ShowFileLocations(bool, bool, bool floating, QWidget* owner) {
  // A copy: the dialog runs the event loop, meanwhile the opener may be replaced.
  const FileLocationsOpener opener = fileLocationsOpener();
  // An empty opener gives false, the same answer as a dialog in which nothing changed.
  return opener && opener(floating, owner);
}

PlayoutGeneralInterface::FileLocationsOpener PlayoutGeneralInterface::setFileLocationsOpener(
    FileLocationsOpener opener) {
  // The move leaves the stored function in an unspecified state, so it must be assigned again at
  // once, as the next line does. Passing an empty opener uninstalls the dialog.
  FileLocationsOpener previous = std::move(fileLocationsOpener());
  fileLocationsOpener() = std::move(opener);
  return previous;
}

QStringList PlayoutGeneralInterface::GetFiles(int kind) const {
  QStringList files;
  const QString data = fileLocation(kDataFolder);
  // Made absolute so that it can be compared with the absolute paths of the directory entries
  // below.
  const QString store = QFileInfo(joinPath(data, CartStore::fileName())).absoluteFilePath();
  if (kind == kCartStoreFiles) {
    if (QFileInfo(store).isFile()) files << store;
  } else if (kind == kSettingsFiles) {
    // Lists plain files of this one folder, sorted by name, without subfolders or hidden files. A
    // folder that does not exist gives an empty list.
    const QFileInfoList entries = QDir(data).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : entries) {
      // The store's SQLite side files (journal, write-ahead log) belong to the store.
      if (f.absoluteFilePath() == store || f.fileName().startsWith(CartStore::fileName() + QLatin1Char('-'))) continue;
      files << f.absoluteFilePath();
    }
  }
  return files;
}

// Null until setCurrent is called, and again after the registered object is destroyed.
PlayoutGeneralInterface* PlayoutGeneralInterface::current() { return g_current; }
void PlayoutGeneralInterface::setCurrent(PlayoutGeneralInterface* general) { g_current = general; }

}  // namespace kestrune
