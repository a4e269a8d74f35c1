/*
 * Cuts a text at "####" by moving a 1-based start from one separator to the next until none is
 * found.
 */
#include "outputs/web/TextPieces.h"

#include "common/GeneralTools.h"

namespace kestrune {

QStringList SplitTextPieces(const QString& text) {
  if (!text.contains(kPieceSeparator)) return {text};
  QStringList pieces;
  int start = text.startsWith(kPieceSeparator) ? 5 : 1;  // 1-based, as the field extraction counts
  for (;;) {
    int found = 0;
    pieces << GeneralTools::ExtractField(text, start, QString(kPieceSeparator), &found, false, true);
    if (found == 0) break;
    // In "A####B" the separator is found at 2, so the next piece starts at 2 + 4 = 6.
    start = found + int(kPieceSeparator.size());
  }
  return pieces;
}

QString StripLeadingSeparator(const QString& text) {
  return text.startsWith(kPieceSeparator) ? text.mid(kPieceSeparator.size()) : text;
}

}  // namespace kestrune
