#include "templates/ObjectTags.h"

#include <QLocale>
#include <QVariantList>

#include "playout/PlayoutObject.h"

namespace kestrune {

namespace {

// An argument goes as a number when its numeric value, written again as text, gives back exactly
// the argument ("12" does, "012", "1.50" and "A" do not).
QVariant argumentValue(const QString& word) {
  // Fast path for the common case: a plain whole number without a leading zero.
  if (!word.isEmpty() && word.size() < 10 && word.front() != QLatin1Char('0')) {
    bool digits = true;
    for (QChar c : word) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digits) return double(word.toInt());
  }
  bool ok = false;
  const double v = word.toDouble(&ok);
  if (ok && QLocale::system().toString(v, 'g', 15) == word) return v;
  if (ok && QString::number(v, 'g', 15) == word) return v;
  return word;
}

}  // namespace

QString ReadObjectTag(const PlayoutObject& object, QStringView name) {
  if (name.endsWith(QLatin1Char('/'))) name.chop(1);
  QString property;
  QVariantList args;
  const qsizetype underscore = name.indexOf(QLatin1Char('_'));
  if (underscore < 0) {
    property = name.toString();
  } else {
    property = name.left(underscore).toString();
    const auto words = name.mid(underscore + 1).split(QLatin1Char('_'));
    if (words.size() > 4) return {};
    for (const QStringView& w : words) args << argumentValue(w.toString());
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
    QString value = ReadObjectTag(*object, QStringView(result).mid(at + tagPrefix.size(), tagEnd - at - tagPrefix.size()));
    if (value.isEmpty()) value = defaultValue;
    const QString after = close < 0 ? QString() : result.mid(close + 1);
    result = result.left(at) + value + after;
    from = at + value.size();
  }
  return result;
}

}  // namespace kestrune
