#pragma once
// A prefix and a suffix, read from and written to an INI definition like the field extractor's,
// that are wrapped around a value or tested against one.
#include <QString>

namespace kestrune {

class cTextFieldModifier {
 public:
  void ReadFromConfigFile(const QString& configFileName, const QString& iniSection, const QString& iniValuePrefix);
  void WriteToConfigFile(const QString& configFileName, const QString& iniSection, const QString& iniValuePrefix) const;

  QString Prefix() const { return prefix_; }
  QString Suffix() const { return suffix_; }
  QString RawPrefix() const { return rawPrefix_; }
  void SetRawPrefix(const QString& value);
  QString RawSuffix() const { return rawSuffix_; }
  void SetRawSuffix(const QString& value);

  QString ProcessField(const QString& value) const { return prefix_ + value + suffix_; }
  // True when the value starts with the prefix and ends with the suffix (without regard to case).
  bool MatchesField(const QString& value) const;

 private:
  QString rawPrefix_, prefix_;
  QString rawSuffix_, suffix_;
};

}  // namespace kestrune
