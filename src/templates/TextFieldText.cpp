/*
 * Decodes brace escapes by rewriting a copy in place, and proper-cases text piece by piece.
 */
#include "templates/TextFieldText.h"

#include <QStringList>

#include "platform/CodePage.h"

namespace kestrune::textfield {

namespace {
int hexDigit(QChar c, bool allowSmall) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (allowSmall && u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}
}  // namespace

// Every pass shortens the text, so the loop ends. The search restarts at the front, so a "{"
// produced by decoding is examined too.
QString decodeHexEscapes(const QString& text) {
  QString t = text;
  qsizetype p;
  while ((p = t.indexOf(QLatin1Char('{'))) >= 0) {
    const bool shape = p + 3 < t.size() && t[p + 3] == u'}' && hexDigit(t[p + 1], false) >= 0;
    if (shape) {
      const int hi = hexDigit(t[p + 1], false);
      const int lo = hexDigit(t[p + 2], true);
      // A second character that is no digit is ignored: "{4a}" gives 74, "{4x}" gives 4.
      const int code = lo >= 0 ? hi * 16 + lo : hi;
      t.replace(p, 4, codepage::charOf(static_cast<unsigned char>(code)));
    } else {
      t.remove(p, 4);
    }
  }
  return t;
}

QString properCase(const QString& text) {
  if (text.isEmpty()) return text;
  // Empty pieces are kept, so runs of blanks survive the join.
  QStringList pieces = text.split(QLatin1Char(' '));
  for (QString& piece : pieces) {
    if (piece.isEmpty()) continue;
    piece = piece.left(1).toUpper() + piece.mid(1).toLower();
  }
  return pieces.join(QLatin1Char(' '));
}

}  // namespace kestrune::textfield
