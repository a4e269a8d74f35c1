/*
 * Converts between a DAB output's settings and the texts and ticks a user edits. FieldsOf fills
 * the fields from an output, CheckFields tests them, and OutputFromFields builds a separate
 * output, leaving the shown one unchanged. OutputFromFields does not run the check itself, so the
 * caller has to do that first. Alternate strings travel as one text joined with bars.
 */
#include "outputs/dab/DABOutputPropertiesModel.h"

#include "common/GeneralTools.h"
#include "outputs/dab/cDABOutput.h"

namespace kestrune::dabdialog {

const QString kCarriageReturnMessage =
    QStringLiteral("The Eureka 147 DAB protocol that KIV uses does not allow Carriage Returns inside DLS messages");

namespace {
// Clamps before the callers narrow the result: port "70000" becomes 65535, where a bare cast to
// quint16 would wrap to 4464.
qint32 numberIn(const QString& text, qint32 minimum, qint32 maximum) {
  return qint32(GeneralTools::ClampDouble(GeneralTools::Val(text), minimum, maximum));
}
}  // namespace

DABOutputFields FieldsOf(const cDABOutput& output) {
  DABOutputFields f;
  f.ServerName = output.ServerName;
  f.ServerPort = QString::number(output.ServerPort);
  f.ServiceName = output.ServiceName;
  f.ServicePassword = output.ServicePassword;
  f.AppendChars = output.AppendCharsFormat;
  f.PollSeconds = QString::number(output.PollSeconds);
  f.SimpleText = output.SimpleTextFormat();
  f.AlternateStrings = SplitAlternateStrings(output.AlternateStrings);
  f.AltStringsWhenNoScriptCommand = output.AlternateStringsWhenEmpty;
  f.MaxLengthChecked = output.MaxNumberChars >= 1;
  f.MaxLength = f.MaxLengthChecked ? QString::number(output.MaxNumberChars) : QStringLiteral("128");
  return f;
}

std::optional<QString> CheckFields(const DABOutputFields& fields) {
  // Template line breaks are held as CR LF, so finding the CR is enough.
  if (fields.SimpleText.contains(QLatin1Char('\r'))) return kCarriageReturnMessage;
  return std::nullopt;
}

std::shared_ptr<cDABOutput> OutputFromFields(const DABOutputFields& fields, const cDABOutput* shown) {
  auto output = std::make_shared<cDABOutput>();
  output->ServerName = fields.ServerName;
  output->ServerPort = quint16(numberIn(fields.ServerPort, 0, 65535));
  output->ServiceName = fields.ServiceName;
  output->ServicePassword = fields.ServicePassword;
  output->AppendCharsFormat = fields.AppendChars;
  output->AlternateStrings = JoinAlternateStrings(fields.AlternateStrings);
  output->AlternateStringsWhenEmpty = fields.AltStringsWhenNoScriptCommand;
  output->PollSeconds = qint16(numberIn(fields.PollSeconds, -32768, 32767));
  output->setSimpleTextFormat(fields.SimpleText);
  // Zero means no limit, so a ticked box with "0" comes back from FieldsOf as a clear box.
  output->MaxNumberChars = fields.MaxLengthChecked ? qint16(numberIn(fields.MaxLength, 0, 32767)) : qint16(0);
  // Without a shown output, the listening settings keep the new object's initial values.
  if (shown) {
    output->ListenServerPort = shown->ListenServerPort;
    output->ListenServiceName = shown->ListenServiceName;
    output->ListenServicePassword = shown->ListenServicePassword;
  }
  return output;
}

QStringList SplitAlternateStrings(const QString& alternateStrings) {
  // Splitting an empty text would otherwise give one empty entry.
  if (alternateStrings.isEmpty()) return {};
  return alternateStrings.split(QLatin1Char('|'));
}

QString JoinAlternateStrings(const QStringList& entries) { return entries.join(QLatin1Char('|')); }

}  // namespace kestrune::dabdialog
