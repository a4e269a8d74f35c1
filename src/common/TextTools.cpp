#include "common/TextTools.h"

#include "common/FileSystemTools.h"

namespace kestrune::TextTools {

QString LoadTextFile(const QString& path, int) { return FileSystemTools::ReadTextFile(path); }

QString TrimBlanks(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text.at(start) == QLatin1Char(' ')) ++start;
  while (end > start && text.at(end - 1) == QLatin1Char(' ')) --end;
  return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

QString ReplaceText(const QString& text, const QString& find, const QString& replacement, bool ignoreCase) {
  if (find.isEmpty()) return text;
  QString out = text;
  return out.replace(find, replacement, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

QString RemoveDelimitedText(const QString& text, const QString& open, const QString& close) {
  if (open.isEmpty() || close.isEmpty()) return text;
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype a = text.indexOf(open, from);
    if (a < 0) break;
    const qsizetype b = text.indexOf(close, a + open.size());
    if (b < 0) break;
    out += text.mid(from, a - from);
    from = b + close.size();
  }
  out += text.mid(from);
  return out;
}

}  // namespace kestrune::TextTools
