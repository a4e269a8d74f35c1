#pragma once
// The playout system's general interface: the profile the program opened, where the playout
// system's folders are, its audio object (the cart store), its play logs and the files it gives
// for a support file.
//
// Each folder has a number; the folders are kept in the registry (HKEY_LOCAL_MACHINE
// "SOFTWARE\Kestrune\Playout\FileLocations", one text value per number, named by the number) and
// default to folders below the machine root's "Playout" folder.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QCoreApplication;
class QWidget;

namespace kestrune {

class CartStore;

// The playout system's play logs: one file per day, "PlayLog-yyyymmdd.log", in the message log
// folder (number 4).
class LogFileList {
 public:
  // The play logs from the first to the last day (whole-day serials, DateToDaySerial), oldest
  // first, as full paths; only files that exist.
  QStringList GetLogFiles(qint32 firstDay, qint32 lastDay) const;
  static QString fileNameOfDay(qint32 day);  // "PlayLog-yyyymmdd.log"
};

class PlayoutGeneralInterface {
 public:
  // Folder numbers the program uses.
  static constexpr int kDataFolder = 1;        // the cart store database (Playout/Data)
  static constexpr int kAudioFolder = 2;       // audio files (Playout/Audio)
  static constexpr int kPictureFolder = 3;     // cart pictures (Playout/Pictures)
  static constexpr int kMessageLogFolder = 4;  // message logs (Playout/Logs)
  static constexpr int kTemplateFolder = 12;   // template files (Playout/Templates)
  // The numbers above, in this order.
  static const QList<int>& folderNumbers();

  // Kinds of files for a support file (GetFiles).
  static constexpr int kSettingsFiles = 1;     // the data folder's files other than the cart store
  static constexpr int kCartStoreFiles = 256;  // the cart store database

  PlayoutGeneralInterface();
  ~PlayoutGeneralInterface();
  PlayoutGeneralInterface(const PlayoutGeneralInterface&) = delete;
  PlayoutGeneralInterface& operator=(const PlayoutGeneralInterface&) = delete;

  static QString registryKey();  // "SOFTWARE\Kestrune\Playout\FileLocations"

  // The folder of a number, without a final separator; a number without a folder of its own
  // gives the playout folder itself (machine root + "/Playout").
  QString fileLocation(int index) const;
  QString FileLocation(int index) const { return fileLocation(index); }
  // The playout folder below the machine root.
  static QString playoutFolder();
  // The default folder of a number (before the registry is consulted).
  static QString defaultFileLocation(int index);
  // A folder as a stored or typed text stands for it: blanks at the ends dropped, "\" read as "/",
  // no final separator; "" for a blank text.
  static QString normalisedFolder(const QString& text);

  // The debug level the object was given; see AudioSettingsInterface::DebugMode.
  int DebugMode() const { return debugMode_; }
  void setDebugMode(int mode) { debugMode_ = mode; }

  // The playout system's audio object, the cart store at the data folder: created on first use,
  // owned by this object.
  CartStore* PlayoutAudio();

  // Opens a profile: registers it with the profile library (creates its key) and, with
  // `usePlayoutInterfaces`, creates the playout folders. Returns 0 when the profile cannot be
  // opened (a name that cannot be a profile, a registry that cannot be written), else 1. The two
  // last arguments are kept for the callers' form (-1, -1).
  int OpenProfile(const QString& profile, bool usePlayoutInterfaces, int station = -1, int studio = -1);
  QString ProfileName() const { return profile_; }
  // Attaches the program: false without an application object.
  bool AttachApplication(QCoreApplication* application, bool usePlayoutInterfaces);
  QCoreApplication* AttachedApplication() const { return application_; }
  // Opens the profile again after its settings changed: the cart store follows a data folder that
  // moved. False when the profile cannot be opened.
  bool ReloadProfile(const QString& profile, bool usePlayoutInterfaces);

  // Lets the user see and change the folders (a modal dialog); true when a folder changed.
  // `showAll` and `allowChanges` are kept for the callers' form; `floating` keeps the dialog above
  // all other windows.
  bool ShowFileLocations(bool showAll, bool allowChanges, bool floating, QWidget* owner = nullptr);

  // The window that shows the folders: given `floating` and the owner, true when a folder changed.
  // The program installs its dialog at start-up; without one nothing is shown and nothing changes.
  using FileLocationsOpener = std::function<bool(bool floating, QWidget* owner)>;
  // Returns the opener installed before.
  static FileLocationsOpener setFileLocationsOpener(FileLocationsOpener opener);

  const LogFileList& LogFiles() const { return logFiles_; }
  // Full paths of the files of a kind (kSettingsFiles, kCartStoreFiles) that exist; none for any
  // other kind.
  QStringList GetFiles(int kind) const;

  // The program-wide object; none until start-up has created it.
  static PlayoutGeneralInterface* current();
  static void setCurrent(PlayoutGeneralInterface* general);  // not owned

 private:
  int debugMode_ = 0;
  QString profile_;
  QCoreApplication* application_ = nullptr;
  std::unique_ptr<CartStore> cartStore_;
  LogFileList logFiles_;
};

}  // namespace kestrune
