#include "common/HtmlHeader.h"

#include <QLocale>

#include "platform/Clock.h"
#include "platform/ProgramIdentity.h"

namespace kestrune {

QString AddHTMLHeaderInfo(const QString& page, qint32 refreshSeconds, qint32 noCache) {
  if (page.isEmpty()) return page;
  const qsizetype html = page.indexOf(QLatin1String("<HTML"), 0, Qt::CaseInsensitive);
  if (html < 0) return page;
  qsizetype insertAt = page.indexOf(QLatin1String("\r\n"), html);
  if (insertAt >= 0) {
    insertAt += 2;
  } else {
    insertAt = page.indexOf(QLatin1Char('\n'), html);
    if (insertAt < 0) return page;
    insertAt += 1;
  }

  const QString crlf = QStringLiteral("\r\n");
  const QChar dq = QLatin1Char('"');
  const QDateTime now = Clock::now();
  const ProgramIdentity& id = ProgramIdentity::current();
  QString block;
  block += QStringLiteral("<!-- KIV last updated this file...") + now.time().toString(QStringLiteral("HH:mm:ss")) +
           QLatin1Char(' ') + QLocale::system().toString(now.date(), QLocale::LongFormat) + QStringLiteral(" -->") +
           crlf;
  block += QStringLiteral("<meta content=") + dq + id.productName + QStringLiteral(" (KIV) ") + id.versionText() + dq +
           QStringLiteral(" name=") + dq + QStringLiteral("RE-GENERATOR") + dq + QLatin1Char('>') + crlf;
  if (refreshSeconds > 0)
    block += QStringLiteral("<meta HTTP-EQUIV=") + dq + QStringLiteral("REFRESH") + dq + QStringLiteral(" CONTENT=") +
             dq + QString::number(refreshSeconds) + dq + QLatin1Char('>') + crlf;
  if (noCache != 0) {
    block += QStringLiteral("<meta http-equiv=") + dq + QStringLiteral("pragma") + dq + QStringLiteral(" content=") +
             dq + QStringLiteral("no-cache") + dq + QLatin1Char('>') + crlf;
    block += QStringLiteral("<meta http-equiv=") + dq + QStringLiteral("Expires") + dq + QStringLiteral(" content=") +
             dq + QStringLiteral("0") + dq + QLatin1Char('>') + crlf;
  }
  block += QStringLiteral("<!-- End of KIV modifications -->") + crlf + crlf;
  return page.left(insertAt) + block + page.mid(insertAt);
}

}  // namespace kestrune
