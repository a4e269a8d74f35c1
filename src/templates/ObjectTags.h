#pragma once
// Replaces tags of the form prefix + name + ">" by the values of the like-named properties of a
// playout object (an item or a cart), read by name at run time.
#include <QString>

namespace kestrune {

class PlayoutObject;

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

}  // namespace kestrune
