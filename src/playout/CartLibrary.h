#pragma once
// The cart library of the cart store: the library-wide settings of the playout system's audio
// library. Its default audio format is the text value "DefaultAudioFormat" under
// HKEY_LOCAL_MACHINE "SOFTWARE\Kestrune\Playout\Library" (default: the audio settings' default
// format); its categories are named by the carts themselves (CategoryInfo beside CategoryNumber).
#include <QString>

namespace kestrune {

class CartStore;

// An audio format: its settings text describes it whole (a copy takes the text).
struct AudioFormat {
  QString Settings;
};

class CartLibrary {
 public:
  explicit CartLibrary(const CartStore* store = nullptr) : store_(store) {}

  static QString registryKey();  // "SOFTWARE\Kestrune\Playout\Library"
  // The library's default audio format; `index` is kept for the callers' form (0).
  AudioFormat DefaultAudioFormat(int index = 0) const;
  // The number of the category of that name (CartStore::categoryNumber), 0 when the library
  // knows no such category; `options` is kept for the callers' form (0).
  qint32 CategoryNumber(const QString& categoryName, int options = 0) const;

 private:
  const CartStore* store_;
};

}  // namespace kestrune
