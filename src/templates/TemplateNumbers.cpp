/*
 * Rounds floating-point values and reads the number a text begins with, keeping no state. An item
 * number chains the two: leadingNumber parses the text, then roundHalfEven rounds the result in
 * the floating-point environment's default mode.
 */
#include "templates/TemplateNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune::templatenumbers {

qint64 roundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  // 2^63 is already too large for a qint64, hence >= here, while -2^63 still fits, hence < below.
  if (r >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
  if (r < -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(r);
}

QString wholeSecondsText(double v) {
  if (!std::isfinite(v)) return QStringLiteral("0");
  const double r = std::nearbyint(v);
  if (r > -9223372036854775808.0 && r < 9223372036854775808.0) return QString::number(static_cast<qint64>(r));
  return QString::number(r, 'f', 0);
}

double leadingNumber(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  const qsizetype start = i;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
  bool digits = false;
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i, digits = true;
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    ++i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i, digits = true;
  }
  // A sign or point alone is no number. No exponent is scanned, so "1e5" gives 1.
  if (!digits) return 0;
  if (i - start < 10) {  // a plain whole number: no floating-point parse needed
    bool whole = true;
    qint64 n = 0;
    for (qsizetype k = start; k < i && whole; ++k) {
      if (text[k].isDigit())
        n = n * 10 + (text[k].unicode() - '0');
      else
        whole = k == start && text[k] == QLatin1Char('+');
    }
    if (whole) return double(n);
  }
  bool ok = false;
  const double v = text.mid(start, i - start).toDouble(&ok);
  return ok ? v : 0;
}

qint64 itemNumber(QStringView selector) {
  // "NEXT2.5" gives 2; "NEXT" has nothing left to parse and ends as 1.
  const qint64 n = roundHalfEven(leadingNumber(selector.mid(std::min<qsizetype>(4, selector.size()))));
  return n < 1 ? 1 : n;
}

}  // namespace kestrune::templatenumbers
