/*
 * Finds the questions in a definition's texts and puts the user's answers in their place.
 * FillNamed() takes one placeholder at a time from next(), words its question with NamedQuestion()
 * and goes on behind the inserted answer.
 */
#include "outputs/custom/CustomPlaceholders.h"

#include "common/TextTools.h"

namespace kestrune::customplaceholders {

namespace {
const QString kAsk = QStringLiteral("<ASK");
}

std::optional<Placeholder> next(const QString& text, qsizetype from, bool bareToo) {
  for (qsizetype at = text.indexOf(kAsk, from, Qt::CaseInsensitive); at >= 0;
       at = text.indexOf(kAsk, at + kAsk.size(), Qt::CaseInsensitive)) {
    const qsizetype after = at + kAsk.size();
    if (bareToo && text.mid(after, 1) == QLatin1String(">")) return Placeholder{at, kAsk.size() + 1, QString()};
    if (text.mid(after, 1) != QLatin1String("_")) continue;
    const qsizetype close = text.indexOf(QLatin1Char('>'), after + 1);
    if (close <= after + 1) continue;  // no ">" after it, or an empty name
    // For "<ASK_NAME>" at 0, after is 4 and close is 9, which gives a length of 10 and the 4
    // characters from 5 on as the name.
    return Placeholder{at, close + 1 - at, text.mid(after + 1, close - after - 1)};
  }
  return std::nullopt;
}

QString ProperCaseName(const QString& name) {
  QString out = name.toLower();
  bool wordStart = true;
  for (QChar& c : out) {
    const bool separator =
        c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    // Only blanks, tabs and line breaks start a new word, so "ON-AIR" gives "On-air".
    if (wordStart && !separator) c = c.toUpper();
    wordStart = separator;
  }
  return out;
}

QString NamedQuestion(const QString& name) {
  return QStringLiteral("What is the ") + ProperCaseName(name) + QLatin1Char('?');
}

bool FillNamed(QString& text, const Ask& ask, bool& answered) {
  qsizetype from = 0;
  while (const std::optional<Placeholder> p = next(text, from, false)) {
    const std::optional<QString> answer = ask(NamedQuestion(p->name), QString());
    if (!answer) return false;
    text = TextTools::ReplaceText(text, QStringLiteral("<ASK_") + p->name + QLatin1Char('>'), *answer, true);
    answered = true;
    // With a placeholder at 10 and the answer "K7", the scan resumes at 12.
    from = p->at + answer->size();
  }
  return true;
}

}  // namespace kestrune::customplaceholders
