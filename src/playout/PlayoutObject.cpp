/*
 * Turns property values into the text a template shows. propertyText reads a value by name through
 * the virtual property() and hands it to playoutValueText, which sends XML values to xmlText and
 * floating-point numbers to playoutNumberText, and formats Booleans, dates and times itself.
 * Invalid values, invalid dates and types without a string conversion end as empty text.
 */
#include "playout/PlayoutObject.h"

#include <QLocale>
#include <QTextStream>

namespace kestrune {

QString playoutNumberText(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  // Rounding to float first drops digits that a 32-bit field could not hold. With seven digits
  // 210.25 stays "210.25", while 12345678 comes out in exponent form.
  return locale.toString(static_cast<double>(static_cast<float>(value)), 'g', 7);
}

bool isXmlValue(const QVariant& value) {
  return value.metaType() == QMetaType::fromType<QDomDocument>() ||
         value.metaType() == QMetaType::fromType<QDomNode>() || value.metaType() == QMetaType::fromType<QDomElement>();
}

QString xmlText(const QVariant& value) {
  QDomNode node;
  if (value.metaType() == QMetaType::fromType<QDomDocument>()) {
    // Only the root element is taken, so an XML declaration before it is left out.
    node = value.value<QDomDocument>().documentElement();
  } else if (value.metaType() == QMetaType::fromType<QDomElement>()) {
    node = value.value<QDomElement>();
  } else if (value.metaType() == QMetaType::fromType<QDomNode>()) {
    node = value.value<QDomNode>();
  } else {
    return {};
  }
  if (node.isNull()) return {};
  QString text;
  QTextStream stream(&text);
  // An indent of -1 adds no whitespace between the nodes.
  node.save(stream, -1);
  return text;
}

QString playoutValueText(const QVariant& value) {
  if (!value.isValid()) return {};
  // Tested first because the XML types have no string conversion and would otherwise end as empty
  // text.
  if (isXmlValue(value)) return xmlText(value);
  switch (value.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double:
      return playoutNumberText(value.toDouble());
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: {
      const QDate d = value.toDate();
      return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      return dt.isValid() ? dt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
    }
    case QMetaType::QTime: {
      const QTime t = value.toTime();
      return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString();
    }
    default:
      break;
  }
  if (value.canConvert<QString>()) return value.toString();
  return {};
}

QString PlayoutObject::propertyText(const QString& name, const QVariantList& args, bool* found) const {
  bool ok = false;
  const QVariant v = property(name, args, &ok);
  if (found) *found = ok;
  return ok ? playoutValueText(v) : QString();
}

}  // namespace kestrune
