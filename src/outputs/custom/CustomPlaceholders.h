#pragma once
// The placeholders of a custom output definition's texts: "<ASK>" and "<ASK_" + name + ">" (the
// word ASK in any case), and how the user is asked for them.
#include <QString>
#include <functional>
#include <optional>

namespace kestrune::customplaceholders {

struct Placeholder {
  qsizetype at = 0;      // where "<ASK" starts
  qsizetype length = 0;  // of the whole placeholder, ">" included
  QString name;          // empty for "<ASK>"
};

// The first placeholder that is asked for at or after `from`: "<ASK_" + a non-empty name up to
// the next ">" and, when `bareToo`, "<ASK>". Any other "<ASK" (no ">" after it, an empty name, a
// bare one when not wanted) is passed over and stays in the text.
std::optional<Placeholder> next(const QString& text, qsizetype from, bool bareToo);

// Each word of the name with its first letter in upper case and the others in lower case, words
// being separated by blanks, tabs or line breaks ("STATION ID" gives "Station Id").
QString ProperCaseName(const QString& name);

// The question of a named placeholder: "What is the " + the name in proper case + "?".
QString NamedQuestion(const QString& name);

// Asks one question; the answer, or none when the user cancelled or answered nothing.
using Ask = std::function<std::optional<QString>(const QString& prompt, const QString& suggested)>;

// Fills every named placeholder of `text`, one question per name (every occurrence of a name,
// in any case, takes the one answer). The scan goes on after each answer, so an answer is never
// taken for a placeholder itself. False when a question was not answered: `text` then holds the
// answers given so far. `answered` becomes true with the first answer.
bool FillNamed(QString& text, const Ask& ask, bool& answered);

}  // namespace kestrune::customplaceholders
