#pragma once
// The Windows INI profile-string functions, on UTF-8/code-page text files:
// sections and keys match without regard to case; a missing key gives the default;
// values lose one pair of enclosing quotes; integers read their leading digits.
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrune::ini {

// GetPrivateProfileStringA: the value of `key` in `section`, or `defaultValue`; the result is
// cut to bufferSize - 1 characters like the caller's buffer would cut it.
QString getString(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& file, int bufferSize = 32768);

// GetPrivateProfileIntA: the leading (optionally signed) decimal digits of the value, or the
// default when the key is missing; 0 when the value starts with no digit.
int getInt(const QString& section, const QString& key, int defaultValue, const QString& file);

// WritePrivateProfileStringA: writes the value (creating section and file); a null key removes
// the whole section, a null value removes the key. Returns true on success.
bool writeString(const QString& section, const std::optional<QString>& key,
                 const std::optional<QString>& value, const QString& file);

// The section names and the key names of one section, in file order.
QStringList sectionNames(const QString& file);
QStringList keyNames(const QString& section, const QString& file);

}  // namespace kestrune::ini
