#include "templates/ObjectTags.h"

#include <QLocale>
#include <QVariantList>

#include "playout/PlayoutObject.h"

namespace kestrune {

namespace {

// An argument goes as a number when its numeric value, written again as text, gives back exactly
// the argument ("12" does, "012", "1.50" and "A" do not).
QVariant argumentValue(const QString& word) {
  bool ok = false;
  const double v = word.toDouble(&ok);
  if (ok && QLocale::system().toString(v, 'g', 15) == word) return v;
  if (ok && QString::number(v, 'g', 15) == word) return v;
  return word;
}

QString readProperty(const PlayoutObject& object, const QString& name) {
  QString property = name;
  QVariantList args;
  const qsizetype underscore = name.indexOf(QLatin1Char('_'));
  if (underscore >= 0) {
    property = name.left(underscore);
    const QStringList words = name.mid(underscore + 1).split(QLatin1Char('_'));
    if (words.size() > 4) return {};
    for (const QString& w : words) args << argumentValue(w);
  }
  bool found = false;
  const QVariant value = object.property(property, args, &found);
  if (!found) return {};
  if (property.endsWith(QLatin1String("XML"), Qt::CaseInsensitive)) {
    if (isXmlValue(value)) return xmlText(value);
    // A property named ...XML that holds no node: its own value (only tried without arguments).
    return args.isEmpty() ? playoutValueText(value) : QString();
  }
  return playoutValueText(value);
}

}  // namespace

QString ExpandObjectTags(const PlayoutObject* object, const QString& text, const QString& prefix,
                         const QString& defaultValue) {
  if (!object || text.isEmpty() || prefix.isEmpty()) return {};
  QString tagPrefix = prefix;
  if (!tagPrefix.startsWith(QLatin1Char('<'))) tagPrefix.prepend(QLatin1Char('<'));
  if (!tagPrefix.endsWith(QLatin1Char('_'))) tagPrefix.append(QLatin1Char('_'));

  QString result = text;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = result.indexOf(tagPrefix, from, Qt::CaseInsensitive);
    if (at < 0) break;
    const qsizetype close = result.indexOf(QLatin1Char('>'), at);
    const qsizetype tagEnd = close < 0 ? result.size() : close;  // the tag runs to ">" or the end
    QString name = result.mid(at + tagPrefix.size(), tagEnd - at - tagPrefix.size());
    if (name.endsWith(QLatin1Char('/'))) name.chop(1);
    QString value = readProperty(*object, name);
    if (value.isEmpty()) value = defaultValue;
    const QString after = close < 0 ? QString() : result.mid(close + 1);
    result = result.left(at) + value + after;
    from = at + value.size();
  }
  return result;
}

}  // namespace kestrune
