#pragma once
// The text field extractor: where one field lies in a line of text written by another system
// (an HTML table cell, a line, a start column, a prefix), how it is cut (a length, a suffix) and
// cleaned (replacements, HTML to text, case). Definitions are read from and written to INI files
// under a key prefix ("ItemTitle.Start", "ItemTitle.Prefix", ...).
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kestrune {

class cTextField {
 public:
  cTextField();
  ~cTextField();
  cTextField(const cTextField&) = delete;
  cTextField& operator=(const cTextField&) = delete;

  // Settings (0 / empty = not used).
  qint32 Start = 0;           // 1-based column
  qint32 Length = 0;          // characters
  qint32 LineNumber = 0;      // 1-based line (lines end at a line feed)
  qint32 HTMLCellNumber = 0;  // 1-based HTML table cell
  QString FieldType;          // for SetField: "time", "sdate", "date", "datetime", "number", else text
  QString FieldFormat;        // format pattern for SetField
  qint32 CorrectCase = 0;     // 0 none, 1 upper, 2 lower, 3 proper case
  bool KeepHTML = false;      // GetField skips the HTML-to-text step
  bool SuffixOptional = false;

  QString RawPrefix() const { return rawPrefix_; }
  void SetRawPrefix(const QString& value);
  QString Prefix() const { return prefix_; }
  QString RawSuffix() const { return rawSuffix_; }
  void SetRawSuffix(const QString& value);
  QString Suffix() const { return suffix_; }
  QString RawPadChar() const { return rawPadChar_; }
  void SetRawPadChar(const QString& value);
  QString PadChar() const { return padChar_; }

  void ClearReplaceWithSpaces() { replaceWithSpaces_.clear(); }
  // Appends a raw entry; returns its 0-based index (0 as well for an empty text, which adds nothing).
  qint16 AddToReplaceWithSpaces(const QString& rawReplaceString);
  const QStringList& ReplaceWithSpaces() const { return replaceWithSpaces_; }

  bool HasSettings() const;
  qint32 LastStartPosition() const { return lastStart_; }
  qint32 LastEndPosition() const { return lastEnd_; }

  bool ReadFromConfigFile(const QString& configFileName, const QString& iniSection, const QString& iniValuePrefix);
  void WriteToConfigFile(const QString& configFileName, const QString& iniSection, const QString& iniValuePrefix) const;

  QString GetField(const QString& source, const QString& defaultValue);
  // Writes a value into the destination (lines separated by CR LF) at the field's place.
  // For the field type "sdate" the value must hold a TimeStamp record.
  bool SetField(QString& destinationString, const QVariant& fieldData) const;

 private:
  QString HTMLToText(const QString& text);
  QString GetHTMLTableCell(const QString& text, qint32 wantedCell, qint32 cellsSoFar);
  QString applyCleaning(QString w) const;

  QString rawPrefix_, prefix_;
  QString rawSuffix_, suffix_;
  QString rawPadChar_, padChar_;
  QStringList replaceWithSpaces_;
  qint32 lastStart_ = 0;
  qint32 lastEnd_ = 0;
};

}  // namespace kestrune
