#pragma once
// One template tag ("KIV_NOW_ITEMTITLE/", what stands between "<" and ">") parsed once into what
// it reads: the item slot, the property or special value, the case suffix and how the rendering
// mode applies. Reading it appends the value to the output text directly.
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <vector>

#include "templates/ObjectTags.h"

namespace kestrune {

class cKIVService;
class PlayoutItem;

// The item slots the tags of one template name, each once, so that a rendering fetches each
// item from the service once. Slot numbers: 0 the current item, 1 the coming-soon item, 2 to 51
// next items 1 to 50, 52 to 101 previous items 1 to 50.
class ItemSlots {
 public:
  // The index of a slot in this list, added when new.
  int add(int slot);
  int size() const { return int(slots_.size()); }
  int at(int index) const { return slots_[size_t(index)]; }

 private:
  std::vector<qint8> slots_;
};

enum class CaseSuffix : quint8 { None, Upper, Lower, Proper };

struct TemplateTag {
  enum class Kind : quint8 {
    TagText,          // no item: the tag text itself
    SimpleText,       // the caller's own template, rendered one level deep
    Special,          // a service-level value
    CartNumber,       // the item's cart number (escaped in XML mode only)
    PictureFileName,  // the file name of the cart's first picture (listed in the extra files)
    StartUtc,         // the estimated start or end in UTC without its final "Z"
    EndUtc,
    DurationSecs,  // whole seconds, as they are
    ItemXml,       // the item's XML
    Cart,          // a value of the item's cart
    Item,          // a property of the item
  };
  enum class CartPart : quint8 { Number, Xml, AudioFormat, TimingNumber, TimingText, Other };

  Kind kind = Kind::TagText;
  CaseSuffix suffix = CaseSuffix::None;
  CartPart cartPart = CartPart::Other;
  int slot = -1;               // index in the template's ItemSlots; -1: the tag names no item
  int cartTiming = -1;         // the cart's timing property for TimingNumber and TimingText
  QString text;                // the value without an item (the tag text), or the special element name
  CompiledObjectTag property;  // the item's (Item) or cart's (Cart, Other) property
};

// Parses a tag text; the item slots it names are added to `itemSlots`.
TemplateTag compileTag(QStringView tagText, ItemSlots& itemSlots);

// What one rendering of one template reads tags against.
class RenderContext {
 public:
  // `files` receives the cart pictures; null when they are not wanted.
  RenderContext(cKIVService& service, const QString& ownTemplate, QStringList* files, int mode,
                const ItemSlots& itemSlots);

  cKIVService& service;
  const QString& ownTemplate;
  QStringList* files;
  int mode;

  // The item of a slot index, fetched from the service on first use; null when the slot is empty.
  const PlayoutItem* item(int index);

 private:
  const ItemSlots& slots_;
  // Room for every slot a template can name (now, coming soon, 50 next, 50 previous) without
  // a heap allocation per rendering.
  QVarLengthArray<const PlayoutItem*, 2 + 2 * 50> items_;
};

// Appends the tag's value: the case suffix and the mode applied as the tag's kind wants them.
// With `collect`, a picture the tag shows is added to the context's files.
void appendTagValue(const TemplateTag& tag, RenderContext& context, TextWriter& out, bool collect);

// Whether the tag reads a stored whole-number field of an item that is there, and its value: an
// ITEMTYPE condition then needs no text.
bool readTagWholeNumber(const TemplateTag& tag, RenderContext& context, qint64* value);

}  // namespace kestrune
