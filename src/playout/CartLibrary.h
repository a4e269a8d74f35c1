#pragma once
// The cart library of the cart store: the library-wide settings of the playout system's audio
// library. Its default audio format is the text value "DefaultAudioFormat" under
// HKEY_LOCAL_MACHINE "SOFTWARE\Kestrune\Playout\Library" (default: the audio settings' default
// format).
#include <QString>

namespace kestrune {

// An audio format: its settings text describes it whole (a copy takes the text).
struct AudioFormat {
  QString Settings;
};

class CartLibrary {
 public:
  static QString registryKey();  // "SOFTWARE\Kestrune\Playout\Library"
  // The library's default audio format; `index` is kept for the callers' form (0).
  AudioFormat DefaultAudioFormat(int index = 0) const;
};

}  // namespace kestrune
