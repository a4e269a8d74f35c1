/*
 * Parses the text of one template tag into a TemplateTag and later appends that tag's current
 * value to the output. compileTag does the text matching once and registers the item slot in an
 * ItemSlots list; appendTagValue then switches on the stored kind and gets its item through
 * RenderContext::item, which asks the service once per slot. The two halves share slot indexes, so
 * a tag must be read with a context built from the ItemSlots it was compiled with. Values go
 * straight into the TextWriter, where the case suffix and then the output mode rework only the
 * part from `start` on.
 */
#include "templates/TemplateTag.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "common/FileSystemTools.h"
#include "common/GeneralProcedures.h"
#include "common/TextTools.h"
#include "common/UrlCoding.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "templates/TemplateNumbers.h"
#include "templates/TemplateProgram.h"
#include "templates/TemplateRenderer.h"
#include "templates/TemplateText.h"

namespace kestrune {

using templatetext::asciiLower;
using templatetext::asciiUpper;
using templatetext::isAscii;

namespace {

QString withCase(const QString& v, CaseSuffix c) {
  switch (c) {
    case CaseSuffix::Upper:
      return v.toUpper();
    case CaseSuffix::Lower:
      return v.toLower();
    case CaseSuffix::Proper:
      return ProperCase(v);
    case CaseSuffix::None:
      break;
  }
  return v;
}

// The case suffix applied to out[start..] through Qt's case mapping and ProperCase.
[[gnu::noinline]] void applyCaseUnicode(TextWriter& out, qsizetype start, CaseSuffix c) {
  // The value is copied out first because the mapped text, which may differ in length, is written
  // over the same storage.
  const QString value = out.view(start).toString();
  out.resize(start);
  out.append(withCase(value, c));
}

// The case suffix applied to out[start..]. ASCII text is changed where it stands (the same result
// as Qt's case mapping and ProperCase); anything else goes through them. Upper and lower case
// map ASCII letters alone, so a value found not to be ASCII half-way on is mapped whole again.
void applyCase(TextWriter& out, qsizetype start, CaseSuffix c) {
  if (c == CaseSuffix::None || start == out.size()) return;
  char16_t* d = out.data() + start;
  const qsizetype n = out.size() - start;
  if (c == CaseSuffix::Upper || c == CaseSuffix::Lower) {
    // A single unsigned comparison finds the letters to change: for Upper, 'k' gives 107 - 97 =
    // 10, below 26, and 107 ^ 32 is 'K'; 'A' gives 65 - 97, which wraps to a large number and
    // stays as it is.
    const char16_t from = c == CaseSuffix::Upper ? u'a' : u'A';
    const char16_t flip = 32;
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t ch = d[i];
      if (ch >= 0x80) return applyCaseUnicode(out, start, c);
      if (char16_t(ch - from) < 26) d[i] = ch ^ flip;
    }
    return;
  }
  if (!isAscii(out.view(start))) return applyCaseUnicode(out, start, c);
  // The first letter of every blank-separated word upper case, all others lower.
  bool wordStart = true;
  // Only a blank starts a word, so "ab-cd EF" becomes "Ab-cd Ef".
  for (qsizetype i = 0; i < n; ++i) {
    d[i] = wordStart ? asciiUpper(d[i]) : asciiLower(d[i]);
    wordStart = d[i] == u' ';
  }
}

// XMLEscape from out[first], the first character it replaces, on: the rest is set aside and
// written back with the entities. Kept out of line: most values need none of it.
[[gnu::noinline]] void escapeXmlFrom(TextWriter& out, qsizetype first) {
  const qsizetype m = out.size() - first;
  char16_t local[128];
  std::unique_ptr<char16_t[]> large;
  char16_t* rest = local;
  // `large` owns the heap buffer until the function returns; `rest` merely points at it or at the
  // 128-character stack buffer.
  if (m > qsizetype(std::size(local))) rest = (large = std::make_unique<char16_t[]>(size_t(m))).get();
  std::memcpy(rest, out.data() + first, size_t(m) * sizeof(char16_t));
  // Cutting the text first makes the reserve count from `first`. The data pointer must be fetched
  // after the reserve, which may move the storage.
  out.resize(first);
  out.reserve(m * 6);  // "&quot;" is the longest entity
  char16_t* const begin = out.data();
  char16_t* d = begin + first;
  auto put = [&d](const char16_t* entity, int length) {
    std::memcpy(d, entity, size_t(length) * sizeof(char16_t));
    d += length;
  };
  for (qsizetype i = 0; i < m; ++i) {
    switch (const char16_t c = rest[i]) {
      case u'&':
        put(u"&amp;", 5);
        break;
      case u'"':
        put(u"&quot;", 6);
        break;
      case u'\'':
        put(u"&apos;", 6);
        break;
      case u'<':
        put(u"&lt;", 4);
        break;
      case u'>':
        put(u"&gt;", 4);
        break;
      default:
        *d++ = c;
    }
  }
  // The writer's size stood at `first` while the entities were written through `d`; this sets the
  // real length. It lies within the reserved room, so nothing moves.
  out.resize(d - begin);
}

// XMLEscape of out[start..]; nothing is rewritten when nothing needs escaping.
inline void escapeXml(TextWriter& out, qsizetype start) {
  const qsizetype first = templatetext::firstXmlSpecial(out.data(), start, out.size());
  if (first != out.size()) escapeXmlFrom(out, first);
}

// The mode applied to a value that is not empty: URL-encoded with "+" for blanks, or XML-escaped.
void applyMode(TextWriter& out, qsizetype start, int mode) {
  // An empty value is left alone, so URLEncode is not called for it.
  if (start == out.size()) return;
  if (mode == rendermode::Url) {
    const QString value = out.view(start).toString();
    out.resize(start);
    out.append(URLEncode(value, true));
  } else if (mode == rendermode::Xml) {
    escapeXml(out, start);
  }
}

// Values inserted as they are (file names, numbers, UTC stamps) are still escaped in XML mode: a
// picture name holding "&" must not break the document.
void applyXmlOnly(TextWriter& out, qsizetype start, int mode) {
  if (mode == rendermode::Xml) escapeXml(out, start);
}

const QVariantList& timingIndexArgs() {
  static const QVariantList args{1};
  return args;
}

// Appends the raw cart value; the caller applies suffix and mode afterwards. A cart without an
// audio format adds nothing.
void appendCartValue(const TemplateTag& tag, const PlayoutCart& cart, TextWriter& out) {
  switch (tag.cartPart) {
    case TemplateTag::CartPart::Number:
      out.append(cart.number);
      return;
    case TemplateTag::CartPart::Xml: {
      static const int xml = PlayoutCart::propertyId(u"XML");
      out.append(xmlText(cart.propertyById(xml)));
      return;
    }
    case TemplateTag::CartPart::AudioFormat:
      if (cart.audioFormat) out.append(cart.audioFormat->description);
      return;
    case TemplateTag::CartPart::TimingNumber:
      out.append(playoutNumberText(cart.propertyById(tag.cartTiming, timingIndexArgs()).toFloat()));
      return;
    case TemplateTag::CartPart::TimingText:
      out.append(cart.propertyById(tag.cartTiming, timingIndexArgs()).toString());
      return;
    case TemplateTag::CartPart::Other:
      tag.property.appendTo(out, cart);
      return;
  }
}

// The cart timings a CART tag names with an optional "STRING" or "MS" after them, in the order
// they are tried.
const QLatin1StringView kCartTimings[] = {
    QLatin1StringView("AUDIOLENGTH"), QLatin1StringView("INTROSTART"),  QLatin1StringView("INTROMID"),
    QLatin1StringView("INTROEND"),    QLatin1StringView("INTROLENGTH"), QLatin1StringView("HOOKSTART"),
    QLatin1StringView("HOOKEND"),     QLatin1StringView("HOOKLENGTH"),  QLatin1StringView("EXTRO")};

// `rest` begins with "CART_", so both position 6 (1-based) and mid(5) start right after it.
// Matching is done on an upper-case copy, while a property that falls through to Other keeps the
// spelling of the tag.
void compileCartPart(TemplateTag& tag, QStringView rest) {
  const QString sub = templatetext::mid1(rest, 6).toString().toUpper();
  if (sub == QLatin1String("NUMBER")) {
    tag.cartPart = TemplateTag::CartPart::Number;
    return;
  }
  if (sub == QLatin1String("XML")) {
    tag.cartPart = TemplateTag::CartPart::Xml;
    return;
  }
  if (sub == QLatin1String("AUDIOFORMAT")) {
    tag.cartPart = TemplateTag::CartPart::AudioFormat;
    return;
  }
  // No name in the list is the start of another, so at most one can match. "INTROENDMS" matches
  // INTROEND with the form "MS" and reads the property "INTROENDMS"; a form other than these
  // three, as in "EXTROX", ends up as Other.
  for (QLatin1StringView t : kCartTimings) {
    if (!sub.startsWith(t)) continue;
    const QStringView form = QStringView(sub).mid(t.size());
    const QString name = QString(t);
    if (form.isEmpty()) {
      tag.cartPart = TemplateTag::CartPart::TimingNumber;
      tag.cartTiming = PlayoutCart::propertyId(name);
      return;
    }
    if (form == QLatin1String("STRING")) {
      tag.cartPart = TemplateTag::CartPart::TimingText;
      tag.cartTiming = PlayoutCart::propertyId(name + QStringLiteral("String"));
      return;
    }
    if (form == QLatin1String("MS")) {
      tag.cartPart = TemplateTag::CartPart::TimingNumber;
      tag.cartTiming = PlayoutCart::propertyId(name + QStringLiteral("MS"));
      return;
    }
  }
  tag.cartPart = TemplateTag::CartPart::Other;
  tag.property = CompiledObjectTag::forCart(rest.mid(5));
}

// Null is a valid cached result, meaning an empty slot, so "not fetched yet" needs a pointer value
// of its own. The address of this private byte equals no item's address; it is only compared and
// must never be dereferenced.
const char kNotFetchedMark = 0;
const PlayoutItem* const kNotFetched = reinterpret_cast<const PlayoutItem*>(&kNotFetchedMark);

}  // namespace

int ItemSlots::add(int slot) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i] == slot) return int(i);
  // The highest slot number compileTag produces is 101, which fits a qint8; raising the number of
  // item slots beyond what fits would need a wider type.
  slots_.push_back(qint8(slot));
  return int(slots_.size() - 1);
}

// Takes a tag apart from both ends: the suffix character first, then the selector after the four
// skipped characters, then the field. "KIV_NEXT2_ITEMTITLE/" gives the suffix Upper, the selector
// "NEXT2" and the field "ITEMTITLE". A tag that matches no selector is no error: it stays TagText
// and yields its own text.
TemplateTag compileTag(QStringView tagText, ItemSlots& itemSlots) {
  TemplateTag tag;
  if (!tagText.isEmpty()) {
    const QChar last = tagText.back();
    if (last == QLatin1Char('/')) tag.suffix = CaseSuffix::Upper;
    if (last == QLatin1Char('\\')) tag.suffix = CaseSuffix::Lower;
    if (last == QLatin1Char('^')) tag.suffix = CaseSuffix::Proper;
    if (tag.suffix != CaseSuffix::None) tagText.chop(1);
  }
  // Taken after the suffix is cut off, so a tag shown as its own text appears without that
  // character.
  tag.text = tagText.toString();

  // Characters from the fifth on: the selector, then "_" and the rest (the field and its words).
  const QStringView fromFifth = tagText.size() > 4 ? tagText.mid(4) : QStringView();
  QStringView selector, rest, fieldWord;
  if (fromFifth.startsWith(QLatin1String("SIM"))) {
    selector = fromFifth;
    fieldWord = u"SIMPLETEXT";
  } else {
    const qsizetype f = fromFifth.indexOf(QLatin1Char('_'));
    selector = f < 0 ? fromFifth : fromFifth.left(f);
    rest = f < 0 ? tagText : fromFifth.mid(f + 1);
    const qsizetype u = rest.indexOf(QLatin1Char('_'));
    fieldWord = u < 0 ? rest : rest.left(u);
  }

  // Only the first three letters of the selector decide, and their case matters. With the number
  // 2, a NEX selector gives slot 3 and a PRE selector slot 53; a number above kItemSlots leaves
  // -1, so the tag names no item.
  int slot = -1;
  const QStringView head = selector.left(3);
  if (head == QLatin1String("NOW")) {
    slot = 0;
  } else if (head == QLatin1String("NEX") || head == QLatin1String("PRE")) {
    const qint64 n = templatenumbers::itemNumber(selector);
    if (n <= cKIVService::kItemSlots) slot = int(head == QLatin1String("NEX") ? 1 + n : 51 + n);
  } else if (head == QLatin1String("COM")) {
    slot = 1;
  }

  if (slot < 0) {
    if (selector == QLatin1String("SIMPLETEXT")) {
      tag.kind = TemplateTag::Kind::SimpleText;
    } else if (selector == QLatin1String("SPECIAL")) {
      tag.kind = TemplateTag::Kind::Special;
      tag.text = rest.toString();
    }
    return tag;
  }
  // What is stored is the index in `itemSlots`, not the slot number itself; RenderContext::item
  // translates it back.
  tag.slot = itemSlots.add(slot);

  // The first five words must match exactly, whereas XML and CART are accepted in either case.
  // Everything else is taken as an item property, with `rest` passed on whole, including further
  // "_" parts.
  if (fieldWord == QLatin1String("CARTNUMBER")) {
    tag.kind = TemplateTag::Kind::CartNumber;
  } else if (fieldWord == QLatin1String("PICTUREFILENAME")) {
    tag.kind = TemplateTag::Kind::PictureFileName;
  } else if (fieldWord == QLatin1String("ESTIMATEDSTARTDATETIMEUTC")) {
    tag.kind = TemplateTag::Kind::StartUtc;
  } else if (fieldWord == QLatin1String("ESTIMATEDENDDATETIMEUTC")) {
    tag.kind = TemplateTag::Kind::EndUtc;
  } else if (fieldWord == QLatin1String("DURATIONSECS")) {
    tag.kind = TemplateTag::Kind::DurationSecs;
  } else if (fieldWord.compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0) {
    tag.kind = TemplateTag::Kind::ItemXml;
  } else if (fieldWord.compare(QLatin1String("CART"), Qt::CaseInsensitive) == 0) {
    tag.kind = TemplateTag::Kind::Cart;
    compileCartPart(tag, rest);
  } else {
    tag.kind = TemplateTag::Kind::Item;
    tag.property = CompiledObjectTag::forItem(rest);
  }
  return tag;
}

// The own template, the file list and the slot list are kept by reference or pointer, so they must
// outlive the context. The slot list must be complete by now, as the cache gets its size here.
RenderContext::RenderContext(cKIVService& service, const QString& ownTemplate, QStringList* files, int mode,
                             const ItemSlots& itemSlots)
    : service(service), ownTemplate(ownTemplate), files(files), mode(mode), slots_(itemSlots) {
  items_.resize(itemSlots.size());
  std::fill(items_.begin(), items_.end(), kNotFetched);
}

// `cached` is a reference into the cache, so assigning it stores the result, null included: an
// empty slot is not asked for again. Slot 3 becomes next item 2, and slot 53 becomes previous item
// 53 - 1 - 50 = 2.
const PlayoutItem* RenderContext::item(int index) {
  const PlayoutItem*& cached = items_[index];
  if (cached != kNotFetched) return cached;
  // The service keeps every item it hands out while a rendering reads it, so a plain pointer will do.
  const int slot = slots_.at(index);
  if (slot == 0)
    cached = service.currentItemAt();
  else if (slot == 1)
    cached = service.ComingSoonItem().get();
  else if (slot <= 1 + cKIVService::kItemSlots)
    cached = service.nextItemAt(slot - 1);
  else
    cached = service.previousItemAt(slot - 1 - cKIVService::kItemSlots);
  return cached;
}

// `start` marks where this tag's value begins, so the later steps leave earlier output untouched.
// Kinds that return from the switch skip the case suffix; those that break get both suffix and
// mode.
void appendTagValue(const TemplateTag& tag, RenderContext& context, TextWriter& out, bool collect) {
  const qsizetype start = out.size();
  const PlayoutItem* item = tag.slot >= 0 ? context.item(tag.slot) : nullptr;
  if (!item) {
    switch (tag.kind) {
      case TemplateTag::Kind::SimpleText:
        // The empty own template passed down is what stops the recursion: a simple-text tag inside
        // the caller's template finds nothing more to render.
        renderTemplateInto(out, context.ownTemplate, context.service, QString(), context.files, context.mode);
        return;
      case TemplateTag::Kind::Special:
        out.append(TextTools::TrimBlanks(context.service.GetSpecialElementByName(tag.text, true)));
        applyCase(out, start, tag.suffix);
        applyMode(out, start, context.mode);
        return;
      // An item tag whose slot is empty also arrives here and shows its tag text, without suffix
      // or mode.
      default:
        out.append(tag.text);
        return;
    }
  }

  switch (tag.kind) {
    case TemplateTag::Kind::CartNumber:
      out.append(item->cartNumber);
      applyXmlOnly(out, start, context.mode);
      return;
    case TemplateTag::Kind::PictureFileName:
      // Pictures are counted from 1. The file list gets the full path while the text gets only the
      // file name; the service's substitute name is not listed.
      if (item->cart && item->cart->numberPictures() >= 1) {
        const QString path = item->cart->pictureFileName(1);
        if (collect && context.files) AddUniqueToList(*context.files, path, true);
        out.append(FileSystemTools::FileNameOf(path));
      } else {
        out.append(context.service.NoPictureFileName);
      }
      applyXmlOnly(out, start, context.mode);
      return;
    case TemplateTag::Kind::StartUtc:
    case TemplateTag::Kind::EndUtc: {
      QString v = (tag.kind == TemplateTag::Kind::StartUtc ? item->estimatedStartDateTimeUTC()
                                                           : item->estimatedEndDateTimeUTC())
                      .trimmed();
      // The last character is dropped whatever it is, hence the trimming before it; an empty stamp
      // stays empty.
      if (!v.isEmpty()) v.chop(1);
      out.append(v);
      applyXmlOnly(out, start, context.mode);
      return;
    }
    case TemplateTag::Kind::DurationSecs:
      out.append(templatenumbers::wholeSecondsText(double(item->scheduledLength)));
      return;
    case TemplateTag::Kind::ItemXml: {
      static const int xml = PlayoutItem::propertyId(u"XML");
      static const QVariantList options{0};
      out.append(xmlText(item->propertyById(xml, options)));
      break;
    }
    case TemplateTag::Kind::Cart:
      // Without a cart nothing is appended, and the two steps below return at once on the empty
      // value.
      if (item->cart) appendCartValue(tag, *item->cart, out);
      break;
    case TemplateTag::Kind::Item:
      tag.property.appendTo(out, *item);
      break;
    default:  // a tag without an item reads no item
      out.append(tag.text);
      return;
  }
  // The case must come before the mode, or it would alter the entities: "a&b" with the upper-case
  // suffix becomes "A&B" and then "A&amp;B", whereas the other order would give "A&AMP;B".
  applyCase(out, start, tag.suffix);
  applyMode(out, start, context.mode);
}

// A case suffix rules the shortcut out, as does an empty slot. Checking the kind first also
// guarantees a valid slot index, since compileTag sets Item only after the slot.
bool readTagWholeNumber(const TemplateTag& tag, RenderContext& context, qint64* value) {
  if (tag.kind != TemplateTag::Kind::Item || tag.suffix != CaseSuffix::None) return false;
  const PlayoutItem* item = context.item(tag.slot);
  return item && tag.property.readWholeNumber(*item, value);
}

}  // namespace kestrune
