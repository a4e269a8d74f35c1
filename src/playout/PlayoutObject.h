#pragma once
// The common face of the playout system's objects (items and carts): every property can be read
// by its name at run time, the way templates and object-tag expansion read them.
#include <QDomDocument>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kestrune {

class PlayoutObject {
 public:
  virtual ~PlayoutObject() = default;

  // Reads the property `name` (compared without regard to case) with up to four arguments.
  // Arguments may be numbers or texts ("2" and 2 name the same position). When there is no such
  // property, or its arguments do not fit (too many, a position out of range), *found is set to
  // false and an invalid QVariant is returned.
  // Value types: QString, qint32 (also 16-bit fields), float (seconds), bool, QDate, QDateTime,
  // PlayoutCartPtr ("Cart"), and QDomDocument for every name that ends in "XML".
  virtual QVariant property(const QString& name, const QVariantList& args = {}, bool* found = nullptr) const = 0;

  // The property as the text a template shows: numbers in the general number form (see
  // playoutNumberText), dates "yyyy-MM-dd", date-times "yyyy-MM-dd hh:mm:ss", Booleans "True" or
  // "False", XML nodes as their xml text; empty when not found.
  QString propertyText(const QString& name, const QVariantList& args = {}, bool* found = nullptr) const;
};

// A 32-bit float in the general number form: up to seven significant digits, the system's decimal
// separator, no thousands separators ("3.5", "-1", "210.25").
QString playoutNumberText(double value);

// The text a template shows for any property value (the conversion of propertyText).
QString playoutValueText(const QVariant& value);

// True when the value holds an XML node; xmlText gives its xml text ("" for anything else).
bool isXmlValue(const QVariant& value);
QString xmlText(const QVariant& value);

}  // namespace kestrune
