/*
 * Finds a place after the opening HTML tag and splices in a block of comment and meta lines,
 * leaving the rest of the page as it was. The XML test decides both where the search for a line
 * break starts and how each meta element ends. Pages with no usable place are returned before any
 * of the block is built.
 */
#include "common/HtmlHeader.h"

#include <QLocale>
#include <QRegularExpression>

#include "platform/Clock.h"
#include "platform/ProgramIdentity.h"

namespace kestrune {

namespace {

// Where "<?xml version=" begins within the page's first 1023 characters, or -1.
qsizetype xmlDeclarationAt(const QString& page) {
  const QLatin1String mark("<?xml version=");
  // The cut leaves room for a whole mark starting at index 1022, the last one accepted, and spares
  // a search through the rest of a long page.
  const qsizetype at = page.left(1022 + mark.size()).indexOf(mark, 0, Qt::CaseInsensitive);
  return at <= 1022 ? at : -1;
}

// The ">" that ends the start tag beginning at `from`; a ">" inside a quoted attribute value is
// part of the value. -1 when the tag does not end.
qsizetype startTagEnd(const QString& page, qsizetype from) {
  // Null means outside quotes. Only the same kind of quote closes a value, so in a="it's > b"
  // neither the apostrophe nor the ">" counts.
  QChar quote;
  for (qsizetype i = from; i < page.size(); ++i) {
    const QChar c = page[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (c == QLatin1Char('>')) {
      return i;
    }
  }
  return -1;
}

}  // namespace

bool IsXmlPage(const QString& page) { return xmlDeclarationAt(page) >= 0; }

bool IsUtf8XmlPage(const QString& page) {
  const qsizetype at = xmlDeclarationAt(page);
  if (at < 0) return false;
  const qsizetype end = page.indexOf(QLatin1String("?>"), at);
  // A declaration without "?>" runs to the end of the page, since a length of -1 takes everything
  // that remains.
  const QString declaration = page.mid(at, end < 0 ? -1 : end - at);
  // The leading blank keeps a longer word ending in "encoding" from matching, and \1 demands the
  // same quote at both ends. The name is the second group.
  static const QRegularExpression encoding(QStringLiteral("\\sencoding\\s*=\\s*([\"'])([^\"']*)\\1"));
  const QRegularExpressionMatch named = encoding.match(declaration);
  if (!named.hasMatch()) return true;  // XML reads a document that names no encoding as UTF-8
  const QString name = named.captured(2);
  return name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

QString AddHTMLHeaderInfo(const QString& page, qint32 refreshSeconds, qint32 noCache) {
  if (page.isEmpty()) return page;
  qsizetype html = page.indexOf(QLatin1String("<HTML"), 0, Qt::CaseInsensitive);
  if (html < 0) return page;
  const bool xml = IsXmlPage(page);
  if (xml) {
    // Not inside the start tag: an XML parser takes nothing there.
    html = startTagEnd(page, html);
    if (html < 0) return page;
  }
  qsizetype insertAt = page.indexOf(QLatin1String("\r\n"), html);
  if (insertAt >= 0) {
    // Stepping over both characters keeps the CR LF pair whole and starts the block on a line of
    // its own.
    insertAt += 2;
  } else {
    insertAt = page.indexOf(QLatin1Char('\n'), html);
    if (insertAt < 0) return page;
    insertAt += 1;
  }

  const QString crlf = QStringLiteral("\r\n");
  const QChar dq = QLatin1Char('"');
  const QString end = xml ? QStringLiteral(" />") : QStringLiteral(">");  // an XML element is closed
  // The clock is read once, so the time and the date in the comment belong to the same moment even
  // around midnight.
  const QDateTime now = Clock::now();
  const ProgramIdentity& id = ProgramIdentity::current();
  QString block;
  block += QStringLiteral("<!-- KIV last updated this file...") + now.time().toString(QStringLiteral("HH:mm:ss")) +
           QLatin1Char(' ') + QLocale::system().toString(now.date(), QLocale::LongFormat) + QStringLiteral(" -->") +
           crlf;
  block += QStringLiteral("<meta content=") + dq + id.productName + QStringLiteral(" (KIV) ") + id.versionText() + dq +
           QStringLiteral(" name=") + dq + QStringLiteral("RE-GENERATOR") + dq + end + crlf;
  // Zero and negative values both leave the refresh line out.
  if (refreshSeconds > 0)
    block += QStringLiteral("<meta HTTP-EQUIV=") + dq + QStringLiteral("REFRESH") + dq + QStringLiteral(" CONTENT=") +
             dq + QString::number(refreshSeconds) + dq + end + crlf;
  if (noCache != 0) {
    block += QStringLiteral("<meta http-equiv=") + dq + QStringLiteral("pragma") + dq + QStringLiteral(" content=") +
             dq + QStringLiteral("no-cache") + dq + end + crlf;
    block += QStringLiteral("<meta http-equiv=") + dq + QStringLiteral("Expires") + dq + QStringLiteral(" content=") +
             dq + QStringLiteral("0") + dq + end + crlf;
  }
  block += QStringLiteral("<!-- End of KIV modifications -->") + crlf + crlf;
  // For "<html>", CR LF, "<body>" the break is at 6 and insertAt is 8, so the block lands directly
  // before "<body>".
  return page.left(insertAt) + block + page.mid(insertAt);
}

}  // namespace kestrune
