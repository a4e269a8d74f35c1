#pragma once
// The text utility object.
#include <QString>

namespace kestrune::TextTools {

// The whole text file (code page, or UTF-8 after a byte-order mark); "" when missing.
// `flags` is kept for the callers' form (0).
QString LoadTextFile(const QString& path, int flags = 0);

// Every occurrence of `find` replaced by `replacement`, without regard to case when `ignoreCase`.
QString ReplaceText(const QString& text, const QString& find, const QString& replacement, bool ignoreCase = true);

// The text without every part from `open` to the next `close` (both included). An `open` that no
// `close` follows is kept with the rest of the text.
QString RemoveDelimitedText(const QString& text, const QString& open = QStringLiteral("<"),
                            const QString& close = QStringLiteral(">"));

// The text without the blanks (spaces) at either end, as the Windows program's Trim gave it:
// tabs and line breaks stay.
QString TrimBlanks(const QString& text);

}  // namespace kestrune::TextTools
