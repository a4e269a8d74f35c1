#pragma once
// The playout system's general interface: where its folders are. Each folder has a number; the
// folders are kept in the registry (HKEY_LOCAL_MACHINE "SOFTWARE\Kestrune\Playout\FileLocations",
// one text value per number, named by the number) and default to folders below the machine
// root's "Playout" folder.
#include <QString>

namespace kestrune {

class PlayoutGeneralInterface {
 public:
  // Folder numbers the program uses.
  static constexpr int kDataFolder = 1;        // the cart store database (Playout/Data)
  static constexpr int kAudioFolder = 2;       // audio files (Playout/Audio)
  static constexpr int kPictureFolder = 3;     // cart pictures (Playout/Pictures)
  static constexpr int kMessageLogFolder = 4;  // message logs (Playout/Logs)
  static constexpr int kTemplateFolder = 12;   // template files (Playout/Templates)

  static QString registryKey();  // "SOFTWARE\Kestrune\Playout\FileLocations"

  // The folder of a number, without a final separator; a number without a folder of its own
  // gives the playout folder itself (machine root + "/Playout").
  QString fileLocation(int index) const;
  // The playout folder below the machine root.
  static QString playoutFolder();
  // The default folder of a number (before the registry is consulted).
  static QString defaultFileLocation(int index);

  // The program-wide object; none until start-up has created it.
  static PlayoutGeneralInterface* current();
  static void setCurrent(PlayoutGeneralInterface* general);  // not owned
};

}  // namespace kestrune
