/*
 * Checks, stores and previews the format text a user edits, and works out the selections that keep
 * whole tags together while typing. Text searches here use 1-based positions with 0 for "not
 * found", and turn into 0-based selections when a result is returned. The OK step stores a text
 * after its brackets pass, while the preview takes its text as an argument and needs no earlier
 * check. The preview service is one slot shared by the whole program; the stored text, Smart-Edit
 * and the item choice belong to each model.
 */
#include "templates/FormatCreatorModel.h"

#include "service/cKIVService.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

namespace {

// QPointer empties itself when the service is destroyed, so previewService then returns null
// instead of a dangling pointer.
QPointer<cKIVService>& previewServiceSlot() {
  static QPointer<cKIVService> service;
  return service;
}

// The character at 1-based position `pos` (a null character outside the text).
QChar at(const QString& text, int pos) { return pos >= 1 && pos <= text.size() ? text.at(pos - 1) : QChar(); }

// 1-based position of the first `what` at or after 1-based `from`, 0 when there is none.
int findFrom(const QString& text, const QString& what, int from) {
  if (from < 1) from = 1;
  if (from > text.size()) return 0;
  // indexOf gives -1 for no match, which the + 1 turns into the 0 that callers test for.
  return int(text.indexOf(what, from - 1, Qt::CaseSensitive)) + 1;
}

const QString kStartMissing =
    QStringLiteral("You cannot have a '[' (condition start) without a matching ']' (condition end)");

}  // namespace

QString BracketCheck::message() const {
  switch (verdict) {
    case UnmatchedEnd:
      return QStringLiteral("You cannot have a ']' (condition end) without a matching '[' (condition start)");
    case UnmatchedStart:
      return kStartMissing;
    case Nested:
      return kStartMissing + QLatin1Char('\n') + QStringLiteral("You cannot nest condition statements.");
    case Accepted:
      break;
  }
  return {};
}

QString FormatCreatorModel::helpText() {
  const QString crlf = QStringLiteral("\r\n");
  return QStringLiteral(
             "The Format Creator helps you to create format strings by presenting you with all of the fields that "
             "are available. ") +
         QStringLiteral(
             "Double clicking on a field in the Field Chooser adds the field to the format string at the current "
             "cursor. ") +
         crlf + crlf +
         QStringLiteral(
             "You can have 'Optional Sections' (that only display if a certain condition is met) by surrounding "
             "them with square brackets [] ") +
         QStringLiteral(
             "and then putting a condition at the beginning of the section surrounded by round brackets () ") +
         crlf + crlf +
         QStringLiteral("Note : If you need to use the [ or < characters, you should use two of them ie [[") + crlf +
         crlf + QStringLiteral("You can also use #### to give additional strings to be sent.");
}

QString FormatCreatorModel::tagFor(const QString& fieldWord, const QString& parentKey) const {
  return tagForField(fieldWord, parentKey, itemChoice);
}

void FormatCreatorModel::setPreviewService(cKIVService* service) { previewServiceSlot() = service; }

cKIVService* FormatCreatorModel::previewService() { return previewServiceSlot().data(); }

std::optional<QString> FormatCreatorModel::preview(const QString& boxText) {
  cKIVService* service = previewService();
  if (!service) return std::nullopt;
  QStringList extraFiles;  // the preview shows text only
  return RenderFormatText(storedForm(boxText), *service, QString(), extraFiles, rendermode::Plain);
}

QString FormatCreatorModel::storedForm(const QString& boxText) {
  QString text = boxText;
  // CR LF must become LF first; otherwise the next steps would turn one line break into two. A
  // text already in stored form comes out unchanged.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

BracketCheck FormatCreatorModel::accept(const QString& boxText) {
  BracketCheck check = checkBrackets(boxText);
  // A refused text leaves formatText_ as it was. The check runs on the box's own text, before line
  // ends grow to two characters, so the selection in the result fits the box.
  if (check.verdict == BracketCheck::Accepted) formatText_ = storedForm(boxText);
  return check;
}

// Walks from bracket to bracket and skips doubled ones in pairs. For "[" in "a[[b[c" from 1 it
// finds 2, sees the other half of the pair at 3, goes on at 4 and returns 5. `start` must not fall
// between the halves of a pair, or the second half counts as a real bracket.
int FormatCreatorModel::FindConditionBracket(const QString& text, const QString& bracket, int start) {
  if (text.isEmpty() || bracket.isEmpty()) return 0;
  int pos = start;
  for (;;) {
    const int found = findFrom(text, bracket, pos);
    if (found == 0) return 0;
    const int after = found + int(bracket.size());
    if (text.mid(after - 1, bracket.size()) != bracket) return found;
    // A doubled bracket stands for the bracket itself: go on after the pair.
    pos = after + 1;
    if (pos > text.size()) return 0;
  }
}

BracketCheck FormatCreatorModel::checkBrackets(const QString& text) {
  const QString open = QStringLiteral("["), close = QStringLiteral("]");
  BracketCheck result;
  int start = 1;
  for (;;) {
    const int openPos = FindConditionBracket(text, open, start);
    const int closePos = FindConditionBracket(text, close, start);
    if (openPos == 0 && closePos == 0) return result;
    if (closePos != 0 && (openPos == 0 || closePos < openPos)) {
      result.verdict = BracketCheck::UnmatchedEnd;
      // Selects from the end of the last good section through the stray bracket: "a]b" gives start
      // 0, length 2.
      result.selection = {start - 1, closePos - start + 1};
      return result;
    }
    if (closePos == 0) {
      result.verdict = BracketCheck::UnmatchedStart;
      result.selection = {openPos - 1, int(text.size()) - openPos + 1};
      return result;
    }
    const int inner = FindConditionBracket(text, open, openPos + 1);
    if (inner != 0 && inner < closePos) {
      result.verdict = BracketCheck::Nested;
      // In "[a[b]" openPos is 1, inner 3 and closePos 5, so start 0, length 2 selects the outer
      // bracket up to, but without, the inner one.
      result.selection = {openPos - 1, inner - openPos};
      return result;
    }
    start = closePos + 1;
  }
}

std::optional<TextSelection> FormatCreatorModel::tagSelectionAt(const QString& text, int selStart) const {
  if (!smartEdit) return std::nullopt;
  // p is 0-based as the box gives it, which is also the 1-based position of the character just
  // before the caret.
  const int p = selStart;
  const int s = p == 0 ? 1 : p;
  // In "ab<T>cd" a caret at 4 finds closePos 5, walks back to the "<" at 3 and gives start 2,
  // length 3. A caret right after the ">" is outside, since the walk back meets that ">" first.
  const int closePos = findFrom(text, QStringLiteral(">"), s);
  if (closePos == 0) return std::nullopt;
  if (at(text, closePos + 1) == QLatin1Char('>')) return std::nullopt;
  const int openPos = findFrom(text, QStringLiteral("<"), s);
  // A "<" between the caret and the ">" means that the ">" ends a later tag. openPos equal to p is
  // a caret just after the tag's own "<", which counts as inside.
  if (!(openPos == p || openPos == 0 || openPos > closePos)) return std::nullopt;
  for (int i = p; i >= 1; --i) {
    const QChar c = at(text, i);
    if (c == QLatin1Char('>')) return std::nullopt;
    if (c == QLatin1Char('<')) return TextSelection{i - 1, closePos - i + 1};
  }
  return std::nullopt;
}

std::optional<TextSelection> FormatCreatorModel::backspaceSelection(const QString& text, TextSelection current) {
  const int p = current.start;
  if (p == 0 || current.length > 0) return std::nullopt;
  if (at(text, p) != QLatin1Char('>')) return std::nullopt;
  for (int i = p - 1; i >= 1; --i) {
    const QChar c = at(text, i);
    if (c == QLatin1Char('>')) return std::nullopt;
    // In "x<T>" a caret at 4 gives start 1, length 3.
    if (c == QLatin1Char('<')) return TextSelection{i - 1, p - i + 1};
  }
  return std::nullopt;
}

std::optional<TextSelection> FormatCreatorModel::leftArrowSelection(TextSelection current) const {
  if (!smartEdit || current.length < 1) return std::nullopt;
  return TextSelection{current.start + 1, 0};
}

}  // namespace kestrune
