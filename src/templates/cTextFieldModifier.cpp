/*
 * Keeps a prefix and a suffix in raw form for the INI file and in decoded form for wrapping or
 * testing a value. The setters derive the decoded form, so reading a definition goes through them.
 */
#include "templates/cTextFieldModifier.h"

#include <optional>

#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "platform/IniFile.h"

namespace kestrune {

void cTextFieldModifier::SetRawPrefix(const QString& value) {
  rawPrefix_ = value;
  prefix_ = DecodeHexEscapes(value);
}

void cTextFieldModifier::SetRawSuffix(const QString& value) {
  rawSuffix_ = value;
  suffix_ = DecodeHexEscapes(value);
}

void cTextFieldModifier::ReadFromConfigFile(const QString& file, const QString& section, const QString& prefix) {
  if (file.isEmpty() || section.isEmpty() || prefix.isEmpty()) return;
  // A missing or empty key leaves the present prefix or suffix in place; reading does not clear
  // the object first.
  QString s = ini::getString(section, prefix + QLatin1String(".Prefix"), QString(), file, 256);
  if (!s.isEmpty()) SetRawPrefix(s);
  s = ini::getString(section, prefix + QLatin1String(".Suffix"), QString(), file, 256);
  if (!s.isEmpty()) SetRawSuffix(s);
}

void cTextFieldModifier::WriteToConfigFile(const QString& file, const QString& section, const QString& prefix) const {
  if (file.isEmpty() || section.isEmpty() || prefix.isEmpty()) return;
  // An empty text is passed on as no value instead of an empty string.
  auto write = [&](const char* key, const QString& v) {
    ini::writeString(section, prefix + QLatin1String(key), v.isEmpty() ? std::nullopt : std::optional<QString>(v),
                     file);
  };
  write(".Prefix", rawPrefix_);
  write(".Suffix", rawSuffix_);
}

// An empty prefix or suffix is not tested, so a modifier with neither matches every value.
bool cTextFieldModifier::MatchesField(const QString& value) const {
  if (!prefix_.isEmpty() && !value.startsWith(prefix_, Qt::CaseInsensitive)) return false;
  if (!suffix_.isEmpty() && !value.endsWith(suffix_, Qt::CaseInsensitive)) return false;
  return true;
}

}  // namespace kestrune
