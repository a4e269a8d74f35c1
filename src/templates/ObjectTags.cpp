/*
 * Turns tag names, a property name with up to four arguments joined by "_", into the text of an
 * item's or cart's property. A name can be read once by ReadObjectTag, or resolved into a
 * CompiledObjectTag that is then applied to many objects without parsing again. Both ways share
 * the splitting and value helpers and have to write the same text for the same tag.
 * ExpandObjectTags uses the one-off way to replace each matching tag in a longer text.
 */
#include "templates/ObjectTags.h"

#include <QLocale>
#include <charconv>

#include "playout/PlayoutCartFields.h"
#include "playout/PlayoutItemFields.h"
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
    // At most nine digits, so toInt cannot overflow. "0" misses this path but becomes a number
    // below.
    if (digits) return double(word.toInt());
  }
  bool ok = false;
  const double v = word.toDouble(&ok);
  // Two written forms are tried because the system locale may add group separators or use another
  // decimal sign. Fifteen digits are the limit: a 16-digit number does not come back the same and
  // stays text.
  if (ok && QLocale::system().toString(v, 'g', 15) == word) return v;
  if (ok && QString::number(v, 'g', 15) == word) return v;
  return word;
}

// A tag name without its final "/", split into the property name and its arguments. False when
// it has more than four arguments, which reads nothing.
bool splitTagName(QStringView name, QStringView* property, QVariantList* args) {
  // "Name_2_A/" gives the property "Name" and the arguments 2 and "A". A trailing "_" gives one
  // empty argument. `property` is a view into `name`, so the text behind `name` must outlive it.
  if (name.endsWith(QLatin1Char('/'))) name.chop(1);
  const qsizetype underscore = name.indexOf(QLatin1Char('_'));
  if (underscore < 0) {
    *property = name;
    return true;
  }
  *property = name.left(underscore);
  const auto words = name.mid(underscore + 1).split(QLatin1Char('_'));
  if (words.size() > 4) return false;
  for (const QStringView& w : words) *args << argumentValue(w.toString());
  return true;
}

bool isXmlName(QStringView property) { return property.endsWith(QLatin1String("XML"), Qt::CaseInsensitive); }

// The text of a property value that was found.
QString valueText(const QVariant& value, bool xmlName, bool noArgs) {
  if (xmlName) {
    if (isXmlValue(value)) return xmlText(value);
    // A property named ...XML that holds no node: its own value (only tried without arguments).
    return noArgs ? playoutValueText(value) : QString();
  }
  return playoutValueText(value);
}

void appendWhole(TextWriter& out, qint32 v) {
  // The longest value, -2147483648, has 11 characters, so the buffer suffices. to_chars writes no
  // terminator, hence the length from r.ptr.
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(QLatin1StringView(buf, r.ptr - buf));
}

// A stored value as playoutValueText writes it, without a variant for the common kinds.
void appendStored(TextWriter& out, playoutfields::Kind kind, const void* p) {
  using playoutfields::Kind;
  // `kind` must describe what `p` really points to, as each cast relies on it. The direct cases
  // have to give the same text as playoutValueText in the default case.
  switch (kind) {
    case Kind::Str:
      out.append(*static_cast<const QString*>(p));
      return;
    case Kind::I32:
      appendWhole(out, *static_cast<const qint32*>(p));
      return;
    case Kind::I16:
      appendWhole(out, *static_cast<const qint16*>(p));
      return;
    case Kind::Bool:
      out.append(*static_cast<const bool*>(p) ? QLatin1StringView("True") : QLatin1StringView("False"));
      return;
    default:
      out.append(playoutValueText(playoutfields::toVariant(kind, p)));
  }
}

template <class T>
const playoutfields::Field<T>* storedField(const std::vector<playoutfields::Field<T>>& fields, int id,
                                           const QVariantList& args, int* position) {
  if (id < 0 || static_cast<size_t>(id) >= fields.size()) return nullptr;
  const playoutfields::Field<T>& f = fields[static_cast<size_t>(id)];
  // storedArgsFit counts positions from 1 and the field access from 0. Without a position argument
  // the 1 set here leads to position 0.
  int pos = 1;
  if (!playoutfields::storedArgsFit(f, args, &pos)) return nullptr;
  *position = pos - 1;
  return &f;
}

// Looked up once at program start, so that appendTo compares numbers instead of names.
const int kArtistNamesId = PlayoutItem::propertyId(u"ArtistNames");

}  // namespace

QString ReadObjectTag(const PlayoutObject& object, QStringView name) {
  QStringView property;
  QVariantList args;
  if (!splitTagName(name, &property, &args)) return {};
  bool found = false;
  const QVariant value = object.property(property.toString(), args, &found);
  if (!found) return {};
  return valueText(value, isXmlName(property), args.isEmpty());
}

template <class T>
CompiledObjectTag CompiledObjectTag::resolve(QStringView name, const std::vector<playoutfields::Field<T>>& fields,
                                             const playoutfields::Field<T>* CompiledObjectTag::*field) {
  CompiledObjectTag t;
  QStringView property;
  if (!splitTagName(name, &property, &t.args_)) return {};
  t.id_ = T::propertyId(property);
  t.xmlName_ = isXmlName(property);
  // Ids below fields.size() are stored fields and index that list; higher ids are read through
  // propertyById.
  if (t.id_ >= 0 && size_t(t.id_) < fields.size()) {  // a stored field
    t.*field = storedField(fields, t.id_, t.args_, &t.position_);
    // Without this, read would find no field and pass the id on to propertyById, although the
    // arguments do not fit.
    if (!(t.*field)) t.id_ = -1;  // these arguments do not fit it
  }
  return t;
}

CompiledObjectTag CompiledObjectTag::forItem(QStringView name) {
  return resolve(name, playoutfields::itemFields(), &CompiledObjectTag::itemField_);
}

CompiledObjectTag CompiledObjectTag::forCart(QStringView name) {
  return resolve(name, playoutfields::cartFields(), &CompiledObjectTag::cartField_);
}

// Takes a stored value straight from the object's memory and asks propertyById for the rest.
// Nothing is written for an unresolved tag or a property not found. The const_cast serves the
// signature of `at`; the object is not changed here.
template <class T>
void CompiledObjectTag::read(TextWriter& out, const T& object, const playoutfields::Field<T>* field) const {
  if (id_ < 0) return;
  if (field) {
    appendStored(out, field->kind, field->at(const_cast<T&>(object), position_));
    return;
  }
  bool found = false;
  const QVariant value = object.propertyById(id_, args_, &found);
  if (found) out.append(valueText(value, xmlName_, args_.isEmpty()));
}

void CompiledObjectTag::appendTo(TextWriter& out, const PlayoutItem& item) const {
  // The plain artist list goes straight into the writer; with arguments the tag takes the general
  // way.
  if (id_ == kArtistNamesId && args_.isEmpty()) {
    item.appendArtistNames(out);
    return;
  }
  read(out, item, itemField_);
}

void CompiledObjectTag::appendTo(TextWriter& out, const PlayoutCart& cart) const { read(out, cart, cartField_); }

// Works for stored 32-bit and 16-bit fields. For other tags it returns false and leaves `value`
// untouched, so the caller needs another way to read them.
bool CompiledObjectTag::readWholeNumber(const PlayoutItem& item, qint64* value) const {
  if (!itemField_) return false;
  const void* p = itemField_->at(const_cast<PlayoutItem&>(item), position_);
  switch (itemField_->kind) {
    case playoutfields::Kind::I32:
      *value = *static_cast<const qint32*>(p);
      return true;
    case playoutfields::Kind::I16:
      *value = *static_cast<const qint16*>(p);
      return true;
    default:
      return false;
  }
}

QString ExpandObjectTags(const PlayoutObject* object, const QString& text, const QString& prefix,
                         const QString& defaultValue) {
  // A missing object, text or prefix gives an empty string, not the text unchanged.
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
    // The name is a view into `result`, so the value must be read before `result` is replaced
    // below. With the prefix "<KIV_" in "a<KIV_X>b", at is 1 and tagEnd 7, which leaves one
    // character, "X".
    QString value =
        ReadObjectTag(*object, QStringView(result).mid(at + tagPrefix.size(), tagEnd - at - tagPrefix.size()));
    // The default covers both an unknown property and one whose value is empty.
    if (value.isEmpty()) value = defaultValue;
    const QString after = close < 0 ? QString() : result.mid(close + 1);
    result = result.left(at) + value + after;
    // Goes on after the inserted value, so a tag inside a value stays as text and cannot make the
    // loop run forever.
    from = at + value.size();
  }
  return result;
}

}  // namespace kestrune
