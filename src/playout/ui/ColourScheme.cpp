/*
 * Reads the scheme's back colour from the registry on each call and splits colour numbers into the
 * red, green and blue that Qt takes.
 */
#include "playout/ui/ColourScheme.h"

#include "common/GeneralTools.h"
#include "common/RegistryTools.h"

namespace kestrune {

QColor SchemeColours::toColor(quint32 colour) {
  return QColor(GeneralTools::RedOf(colour), GeneralTools::GreenOf(colour), GeneralTools::BlueOf(colour));
}

QString ColourScheme::registryKey() { return QStringLiteral("SOFTWARE\\Kestrune\\Playout\\ColourScheme"); }

SchemeColours ColourScheme::CurrentScheme() const {
  SchemeColours colours;
  // The mask clears the top byte, which holds no colour: 0xFF0000FF becomes 0x0000FF, plain red.
  colours.BackColour = static_cast<quint32>(RegistryTools::ReadLong(
                           RegistryTools::HKEY_LOCAL_MACHINE, registryKey(), QStringLiteral("BackColour"),
                           static_cast<qint32>(SchemeColours::kDefaultBackColour))) &
                       0xFFFFFFu;
  return colours;
}

}  // namespace kestrune
