#pragma once
// The playout system's colour scheme: the colours its windows share, which the program's own
// windows take on where they sit beside the playout system's. The current scheme's colours are
// DWORDs (Windows colour numbers, 0x00BBGGRR) under HKEY_LOCAL_MACHINE
// "SOFTWARE\Kestrune\Playout\ColourScheme"; a missing value gives the default.
#include <QColor>
#include <QString>

namespace kestrune {

struct SchemeColours {
  static constexpr quint32 kDefaultBackColour = 0xF0F0F0;
  quint32 BackColour = kDefaultBackColour;  // "BackColour"
  // The colour as Qt takes it.
  static QColor toColor(quint32 colour);
};

class ColourScheme {
 public:
  static QString registryKey();  // "SOFTWARE\Kestrune\Playout\ColourScheme"
  // The scheme in force, read when asked.
  SchemeColours CurrentScheme() const;
};

}  // namespace kestrune
