/*
 * Cuts one field out of a text, or writes one into it, by settings kept in INI files. GetField
 * narrows the text step by step (table cell, line, column, prefix, length, suffix); a required
 * step that finds nothing returns the caller's default, and what remains is cleaned. SetField
 * formats and cleans a value, then lays it over a line that it extends where needed. Prefix,
 * suffix and pad text are held twice, raw for the INI file and decoded for use, so they must
 * change through their setters.
 */
#include "templates/cTextField.h"

#include <QDateTime>
#include <QLocale>

#include "common/DateTimeTools.h"
#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "platform/IniFile.h"
#include "templates/HtmlText.h"

namespace kestrune {

namespace {

constexpr int kIniBuffer = 256;  // values are read up to 255 characters

QString readIniString(const QString& section, const QString& key, const QString& def, const QString& file) {
  return ini::getString(section, key, def, file, kIniBuffer);
}

// Only the number of decimals and the grouping are taken from the pattern; the digits and
// separators come from the default locale. "#,##0.00" has two places after the dot and a comma, so
// 1234.5 becomes "1,234.50" in an English locale. "#" counts like "0", so "0.0#" also gives two
// fixed decimals.
QString formatNumber(double value, const QString& pattern) {
  const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
  int decimals = 0;
  if (dot >= 0) {
    for (qsizetype i = dot + 1; i < pattern.size() && (pattern[i] == u'0' || pattern[i] == u'#'); ++i) ++decimals;
  }
  QLocale locale;
  if (!pattern.contains(QLatin1Char(','))) locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', decimals);
}

// The text in the case the field asks for: 1 upper, 2 lower, 3 proper, anything else unchanged.
QString correctCase(const QString& w, qint32 mode) {
  switch (mode) {
    case 1:
      return w.toUpper();
    case 2:
      return w.toLower();
    case 3:
      return ProperCase(w);
    default:
      return w;
  }
}

}  // namespace

// Goes through the setter so that the raw and the decoded pad text both start as a space.
cTextField::cTextField() { SetRawPadChar(QStringLiteral(" ")); }

cTextField::~cTextField() = default;

// The raw text is what WriteToConfigFile stores; the decoded one is what GetField searches for and
// SetField writes. Setting one without the other would make the saved definition differ from the
// one in use.
void cTextField::SetRawPrefix(const QString& value) {
  rawPrefix_ = value;
  prefix_ = DecodeHexEscapes(value);
}

void cTextField::SetRawSuffix(const QString& value) {
  rawSuffix_ = value;
  suffix_ = DecodeHexEscapes(value);
}

void cTextField::SetRawPadChar(const QString& value) {
  rawPadChar_ = value;
  padChar_ = DecodeHexEscapes(value);
}

qint16 cTextField::AddToReplaceWithSpaces(const QString& rawReplaceString) {
  if (rawReplaceString.isEmpty()) return 0;
  replaceWithSpaces_ << rawReplaceString;
  return static_cast<qint16>(replaceWithSpaces_.size() - 1);
}

// Tells whether the definition places or bounds a field. Case, format, pad text and replacements
// do not count, since they only change a text already found.
bool cTextField::HasSettings() const {
  return !prefix_.isEmpty() || !suffix_.isEmpty() || Start >= 1 || Length >= 1 || LineNumber >= 1 ||
         HTMLCellNumber >= 1;
}

bool cTextField::ReadFromConfigFile(const QString& file, const QString& section, const QString& prefix) {
  if (file.isEmpty() || section.isEmpty() || prefix.isEmpty()) return false;
  // A missing, zero or negative number leaves the member as it was, so reading into a used object
  // keeps its older values.
  auto readInt = [&](const char* key, qint32& member) {
    const int v = ini::getInt(section, prefix + QLatin1String(key), 0, file);
    if (v > 0) member = v;
  };
  readInt(".LineNumber", LineNumber);
  readInt(".Start", Start);
  readInt(".Length", Length);
  readInt(".CorrectCase", CorrectCase);
  // Unlike the format below, a missing type is read as "Text" and replaces an earlier type.
  // SetField treats "Text" and an empty type alike.
  QString s = readIniString(section, prefix + QLatin1String(".FieldType"), QStringLiteral("Text"), file);
  if (!s.isEmpty()) FieldType = s;
  s = readIniString(section, prefix + QLatin1String(".FieldFormat"), QString(), file);
  if (!s.isEmpty()) FieldFormat = s;
  readInt(".HTMLCellNumber", HTMLCellNumber);
  s = readIniString(section, prefix + QLatin1String(".Prefix"), QString(), file);
  if (!s.isEmpty()) SetRawPrefix(s);
  s = readIniString(section, prefix + QLatin1String(".Suffix"), QString(), file);
  if (!s.isEmpty()) SetRawSuffix(s);
  s = readIniString(section, prefix + QLatin1String(".PadChar"), QStringLiteral(" "), file);
  if (!s.isEmpty()) SetRawPadChar(s);
  s = readIniString(section, prefix + QLatin1String(".ReplaceWithSpaces"), QString(), file);
  if (!s.isEmpty()) replaceWithSpaces_ = s.split(QLatin1Char(','));
  return HasSettings();
}

void cTextField::WriteToConfigFile(const QString& file, const QString& section, const QString& prefix) const {
  if (file.isEmpty() || section.isEmpty() || prefix.isEmpty()) return;
  // Zero means "not used" and is passed on as no value, like the empty texts below, so the file
  // holds just the settings in force.
  auto writeInt = [&](const char* key, qint32 v) {
    ini::writeString(section, prefix + QLatin1String(key),
                     v != 0 ? std::optional<QString>(QString::number(v)) : std::nullopt, file);
  };
  // WriteIniValue: a value equal to its default removes the key.
  auto writeValue = [&](const char* key, const QString& v, const QString& def) {
    ini::writeString(section, prefix + QLatin1String(key), v == def ? std::nullopt : std::optional<QString>(v), file);
  };
  auto writeRaw = [&](const char* key, const QString& v) {
    ini::writeString(section, prefix + QLatin1String(key), v.isEmpty() ? std::nullopt : std::optional<QString>(v),
                     file);
  };
  writeInt(".LineNumber", LineNumber);
  writeInt(".Start", Start);
  writeInt(".Length", Length);
  writeInt(".CorrectCase", CorrectCase);
  writeValue(".FieldType", FieldType, QString());
  writeValue(".FieldFormat", FieldFormat, QString());
  writeRaw(".ReplaceWithSpaces", replaceWithSpaces_.join(QLatin1Char(',')));
  writeInt(".HTMLCellNumber", HTMLCellNumber);
  writeRaw(".Prefix", rawPrefix_);
  writeRaw(".Suffix", rawSuffix_);
  writeValue(".padChar", rawPadChar_, QStringLiteral(" "));
}

// Returns the inner text of the wanted cell, or an empty text when it is not found. For
// "<td>a</td><td>b</td>" and cell 2 the first pass counts the cell starting at offset 4; the
// second finds offset 14, returns "b" and adds 15, the 1-based place, to lastStart_.
QString cTextField::GetHTMLTableCell(const QString& text, qint32 wantedCell, qint32 cellsSoFar) {
  qint32 count = cellsSoFar;
  qsizetype from = 0;
  for (;;) {
    const qsizetype open = text.indexOf(QLatin1String("<td"), from, Qt::CaseInsensitive);
    if (open < 0) return QString();
    const qsizetype close = text.indexOf(QLatin1Char('>'), open + 3);
    if (close < 0) return QString();
    const qsizetype start = close + 1;
    ++count;
    const qsizetype end = text.indexOf(QLatin1String("</td"), start, Qt::CaseInsensitive);
    if (end < 0) return QString();
    if (count == wantedCell) {
      lastStart_ += static_cast<qint32>(start + 1);
      return text.mid(start, end - start);
    }
    // The search goes on from inside this cell, not behind its end, so the cells of a nested table
    // are counted too.
    from = start;
  }
}

QString cTextField::HTMLToText(const QString& text) {
  // A text without a closing tag is taken as plain and returned untouched, so entities or a lone
  // "<br>" in it stay as they are.
  if (!text.contains(QLatin1String("</"))) return text;
  QString plain = htmltext::plainText(text);
  // Paragraph separators and non-breaking spaces become ordinary characters, so that callers can
  // split and compare the result normally.
  plain.replace(QChar(0x2029), QLatin1Char('\n'));
  plain.replace(QChar::Nbsp, QLatin1Char(' '));
  return plain;
}

QString cTextField::GetField(const QString& source, const QString& defaultValue) {
  lastStart_ = 0;
  lastEnd_ = 0;
  if (source.isEmpty()) return defaultValue;
  QString w = source;
  // Set by each step that fixes where the field begins. Length and suffix only bound its end, so a
  // definition with nothing else yields the default.
  bool located = false;

  if (HTMLCellNumber >= 1) {
    const QString cell = GetHTMLTableCell(w, HTMLCellNumber, 0);
    // An empty cell cannot be told from a missing one here; both give the default.
    if (cell.isEmpty()) {
      lastStart_ = 0;
      return defaultValue;
    }
    w = cell;
    located = true;
  }
  if (LineNumber >= 1) {
    qsizetype pos = 1;  // 1-based
    for (qint32 k = 1; k < LineNumber; ++k) {
      const qsizetype lf = w.indexOf(QLatin1Char('\n'), pos - 1);
      if (lf < 0) {
        lastStart_ = 0;
        return defaultValue;
      }
      pos = lf + 2;
    }
    const QString rest = w.mid(pos - 1);
    if (rest.isEmpty()) return defaultValue;
    w = rest;
    located = true;
    lastStart_ += static_cast<qint32>(pos);
  }
  if (Start >= 1) {
    lastStart_ += Start;
    const QString rest = w.mid(Start - 1);
    if (rest.isEmpty()) return defaultValue;
    w = rest;
    located = true;
  }
  if (!prefix_.isEmpty()) {
    const qsizetype at = w.indexOf(prefix_, 0, Qt::CaseInsensitive);
    if (at < 0) return defaultValue;
    const qsizetype p = at + 1 + prefix_.size();  // 1-based, just after the prefix
    const QString rest = w.mid(p - 1);
    if (rest.isEmpty()) return defaultValue;
    lastStart_ += static_cast<qint32>(p);
    w = rest;
    located = true;
  }
  if (!located) return defaultValue;

  // The length is cut before the suffix is looked for, so a suffix beyond that length counts as
  // missing.
  if (Length >= 1) w = w.left(Length);
  if (!suffix_.isEmpty()) {
    const qsizetype at = w.indexOf(suffix_, 0, Qt::CaseInsensitive);
    if (at < 0) {
      if (!SuffixOptional) return defaultValue;
    } else {
      w = w.left(at);
      if (w.isEmpty()) return defaultValue;
    }
  }
  // Taken before the cleaning, which can change the number of characters. Paths that return the
  // default never get here and leave the end position at 0.
  lastEnd_ = lastStart_ + static_cast<qint32>(w.size());

  // Replacements run while the markup is still there, so an entry can match a tag. An entry that
  // decodes to nothing is skipped, because replacing an empty text would insert spaces throughout.
  for (const QString& raw : replaceWithSpaces_) {
    const QString entry = DecodeHexEscapes(raw);
    if (!entry.isEmpty()) w.replace(entry, QStringLiteral(" "), Qt::CaseInsensitive);
  }
  if (!KeepHTML) w = HTMLToText(w);
  w = correctCase(w, CorrectCase);
  return w;
}

QString cTextField::applyCleaning(QString w) const {
  w = correctCase(w, CorrectCase);
  for (const QString& raw : replaceWithSpaces_) {
    const QString entry = DecodeHexEscapes(raw);
    if (!entry.isEmpty()) w.replace(entry, QStringLiteral(" "), Qt::CaseInsensitive);
  }
  return w;
}

// Returns false, with the destination unchanged, when an "sdate" value is not a TimeStamp or the
// field is an HTML cell. An invalid or null value is written as an empty text, which a Length
// still pads.
bool cTextField::SetField(QString& destinationString, const QVariant& fieldData) const {
  QString text;
  if (fieldData.isValid() && !fieldData.isNull()) {
    text = fieldData.toString();
    const QString type = FieldType.toLower();
    if (type == QLatin1String("sdate")) {
      if (fieldData.metaType() != QMetaType::fromType<TimeStamp>()) return false;
      if (!FieldFormat.isEmpty()) {
        text = DateTimeTools::Format(DateTimeTools::TimeStampToDate(fieldData.value<TimeStamp>()), FieldFormat);
      } else {
        text = DateTimeTools::FormatTimeStamp(fieldData.value<TimeStamp>(), 2);
      }
    } else if (!FieldFormat.isEmpty()) {
      if (type == QLatin1String("time") || type == QLatin1String("date") || type == QLatin1String("datetime")) {
        QDateTime dt = fieldData.toDateTime();
        // A time alone does not convert to a QDateTime, so it is joined to a fixed day; a format
        // pattern with date parts would show that day.
        if (fieldData.typeId() == QMetaType::QTime) dt = QDateTime(QDate(1899, 12, 30), fieldData.toTime());
        if (fieldData.typeId() == QMetaType::QDate) dt = QDateTime(fieldData.toDate(), QTime(0, 0));
        if (dt.isValid()) text = DateTimeTools::Format(dt, FieldFormat);
      } else if (type == QLatin1String("number")) {
        bool ok = false;
        const double v = fieldData.toDouble(&ok);
        if (ok) text = formatNumber(v, FieldFormat);
      }
    }
  }
  text = applyCleaning(text);
  if (HTMLCellNumber >= 1) return false;

  QStringList lines = destinationString.split(QStringLiteral("\r\n"));
  // Without a line number the first line is used; missing lines are added as empty ones so that
  // the index exists.
  const int lineIndex = LineNumber > 0 ? LineNumber - 1 : 0;
  while (lines.size() <= lineIndex) lines << QString();
  QString& line = lines[lineIndex];
  // Without a start column the text is appended: a line of 10 characters gives column 11.
  int startColumn = Start >= 1 ? Start : static_cast<int>(line.size()) + 1;
  if (startColumn < 1) startColumn = 1;
  // Length applies to the value alone; prefix and suffix are added afterwards and take further
  // columns.
  if (Length >= 1) text = GeneralTools::PadText(text, Length, padChar_);
  if (!prefix_.isEmpty()) text = prefix_ + text;
  if (!suffix_.isEmpty()) text += suffix_;
  // The line must reach the last column written before the overwrite. With Start 5 and a text of 3
  // characters, needed is 7, so "ab" is padded first and offsets 4 to 6 are then replaced.
  const int needed = startColumn - 1 + static_cast<int>(text.size());
  if (line.size() < needed) line = GeneralTools::PadText(line, needed, padChar_);
  if (!text.isEmpty()) line.replace(startColumn - 1, text.size(), text);
  destinationString = lines.join(QStringLiteral("\r\n"));
  return true;
}

}  // namespace kestrune
