#pragma once
// What the DAB output dialog shows and what its OK makes of it, without the window: the fields as
// the user sees them, filled from an output, checked, and turned into a new output.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kestrune {

class cDABOutput;

// The dialog's fields as texts and ticks, as the user sees them.
struct DABOutputFields {
  QString ServerName;
  QString ServerPort = QStringLiteral("4000");
  QString ServiceName;
  QString ServicePassword;
  QString AppendChars;
  QString PollSeconds = QStringLiteral("20");
  QString SimpleText;  // line breaks as CR LF
  QStringList AlternateStrings;
  bool AltStringsWhenNoScriptCommand = false;
  bool MaxLengthChecked = false;
  QString MaxLength = QStringLiteral("128");

  bool operator==(const DABOutputFields&) const = default;
};

namespace dabdialog {

// The message OK shows for a template with a line break in it.
extern const QString kCarriageReturnMessage;

// The fields of an output. A length limit below 1 shows as a clear box with "128".
DABOutputFields FieldsOf(const cDABOutput& output);

// The message that OK shows instead of closing, or none when the fields pass.
std::optional<QString> CheckFields(const DABOutputFields& fields);

// A new output made from the fields (numbers by their leading value, kept to their range; no
// length limit while the box is clear), carrying the listening settings of `shown`, which the
// dialog does not show.
std::shared_ptr<cDABOutput> OutputFromFields(const DABOutputFields& fields, const cDABOutput* shown);

// The list entries of an alternate-strings text ("" gives none; empty parts are entries too),
// and the text of a list.
QStringList SplitAlternateStrings(const QString& alternateStrings);
QString JoinAlternateStrings(const QStringList& entries);

}  // namespace dabdialog
}  // namespace kestrune
