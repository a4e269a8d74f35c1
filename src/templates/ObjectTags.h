#pragma once
// Replaces tags of the form prefix + name + ">" by the values of the like-named properties of a
// playout object (an item or a cart), read by name at run time.
#include <QString>
#include <QVariantList>

#include "playout/PlayoutFields.h"
#include "templates/TextWriter.h"

namespace kestrune {

class PlayoutObject;
class PlayoutItem;
class PlayoutCart;

// With no object, or an empty text or prefix, the result is "". The prefix gets a leading "<" and
// a final "_" when it lacks them ("<KIV" becomes "<KIV_"). A name "Prop_a_b" reads the property
// Prop with the arguments a and b (whole numbers go as numbers, anything else as text); names
// ending in "XML" give the xml text of the node the property returns. A property that cannot be
// read gives `defaultValue`. Inserted values are never expanded again.
QString ExpandObjectTags(const PlayoutObject* object, const QString& text, const QString& prefix,
                         const QString& defaultValue = {});

// The value of one tag name as ExpandObjectTags reads it ("ArtistName_2"; a final "/" dropped),
// or "" when the property cannot be read.
QString ReadObjectTag(const PlayoutObject& object, QStringView name);

// One tag name resolved once against the properties of items, or of carts, and then read from
// any number of objects of that kind without a look-up by name. Appends exactly what
// ReadObjectTag gives for the same name and object.
class CompiledObjectTag {
 public:
  CompiledObjectTag() = default;  // names no property: reads ""
  static CompiledObjectTag forItem(QStringView name);
  static CompiledObjectTag forCart(QStringView name);

  void appendTo(TextWriter& out, const PlayoutItem& item) const;
  void appendTo(TextWriter& out, const PlayoutCart& cart) const;
  // The value of a stored whole-number field of the item (ItemType) without going through its
  // text; false for any other tag.
  bool readWholeNumber(const PlayoutItem& item, qint64* value) const;

 private:
  template <class T>
  static CompiledObjectTag resolve(QStringView name, const std::vector<playoutfields::Field<T>>& fields,
                                   const playoutfields::Field<T>* CompiledObjectTag::*field);
  template <class T>
  void read(TextWriter& out, const T& object, const playoutfields::Field<T>* field) const;

  int id_ = -1;  // property number; -1: the name reads nothing
  QVariantList args_;
  bool xmlName_ = false;  // the property name ends in "XML"
  // A stored field read directly, at a fixed 0-based position.
  const playoutfields::Field<PlayoutItem>* itemField_ = nullptr;
  const playoutfields::Field<PlayoutCart>* cartField_ = nullptr;
  int position_ = 0;
};

}  // namespace kestrune
