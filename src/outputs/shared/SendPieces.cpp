/*
 * Cuts a text at "####" by moving a position through GeneralTools::ExtractField until it reports
 * no further separator.
 */
#include "outputs/shared/SendPieces.h"

#include "common/GeneralTools.h"

namespace kestrune {

QStringList splitSendPieces(const QString& text) {
  const QString separator = QStringLiteral("####");
  if (!text.contains(separator)) return {text};
  QStringList pieces;
  // Positions count from 1, so a leading "####" moves the start to 5.
  int start = text.startsWith(separator) ? 1 + int(separator.size()) : 1;
  for (;;) {
    int found = 0;
    pieces << GeneralTools::ExtractField(text, start, separator, &found, false, true);
    if (found == 0) return pieces;
    start = found + int(separator.size());
  }
}

}  // namespace kestrune
