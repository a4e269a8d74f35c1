#pragma once
// Readers of the previous version's registry values (below HKEY_LOCAL_MACHINE). That version kept
// nearly every value as text, also where a number or a switch is meant; these give the member's
// value from such a text. The default is a text too, as the previous version would have stored it.
#include <QString>

namespace kestrune::previousversion {

// The numeric value at the start of the text (0 when it starts with no number), rounded to the
// nearest whole number, halves to the even neighbour.
double ReadNumber(const QString& key, const QString& name, const QString& defaultText);
// The same limited to a 32-bit or 16-bit member: a number outside is clamped, with a debug line.
qint32 ReadLong(const QString& key, const QString& name, const QString& defaultText);
qint16 ReadInteger(const QString& key, const QString& name, const QString& defaultText);
// A switch: set when the numeric value (not rounded) is not 0.
bool ReadSwitch(const QString& key, const QString& name, const QString& defaultText);

}  // namespace kestrune::previousversion
