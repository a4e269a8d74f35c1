// The item text form: toText and fromText.
#include <bitset>

#include "common/GeneralTools.h"
#include "playout/ItemText.h"
#include "playout/PlayoutItemFields.h"

namespace kestrune {

namespace {

bool needsEscape(char16_t c) { return c < 0x20 || c == 0x7F || c == u'{' || c == u'"' || c == u',' || c == u'='; }

void appendPair(QString& out, QStringView key, QStringView value) {
  if (!out.isEmpty()) out += QLatin1Char(' ');
  out += key;
  out += QLatin1String("=\"");
  out += escapeItemTextValue(value);
  out += QLatin1Char('"');
}

}  // namespace

QString escapeItemTextValue(QStringView value) {
  static const char kHex[] = "0123456789ABCDEF";
  QString out;
  out.reserve(value.size() + 8);
  for (QChar ch : value) {
    const char16_t c = ch.unicode();
    if (needsEscape(c)) {
      out += QLatin1Char('{');
      out += QLatin1Char(kHex[(c >> 4) & 0xF]);
      out += QLatin1Char(kHex[c & 0xF]);
      out += QLatin1Char('}');
    } else {
      out += ch;
    }
  }
  return out;
}

QString decodeItemTextEscapes(QStringView value) { return GeneralTools::DecodeEscapes(value.toString()); }

QString PlayoutItem::toText(int /*options*/) const {
  using namespace playoutfields;
  static const PlayoutItem defaults;
  QString out;
  out.reserve(512);
  appendPair(out, u"AppVer", QString::fromLatin1(kAppVersion));
  appendPair(out, u"Reference", reference);
  appendPair(out, u"ItemType", QString::number(itemType));
  PlayoutItem& self = const_cast<PlayoutItem&>(*this);
  PlayoutItem& def = const_cast<PlayoutItem&>(defaults);
  // The text keys of every field and position, in table order.
  static const std::vector<QString> keys = [] {
    std::vector<QString> k;
    for (const Field<PlayoutItem>& f : itemFields()) {
      for (int i = 0; i < (f.count == 0 ? 1 : f.count); ++i) k.push_back(positionName(f.name, f.count, i));
    }
    return k;
  }();
  size_t k = 0;
  for (const Field<PlayoutItem>& f : itemFields()) {
    const int n = f.count == 0 ? 1 : f.count;
    const size_t first = k;
    k += static_cast<size_t>(n);
    if (f.at(self, 0) == &self.reference || f.at(self, 0) == &self.itemType) continue;
    for (int i = 0; i < n; ++i) {
      const void* p = f.at(self, i);
      if (equal(f.kind, p, f.at(def, i))) continue;  // an absent key means the default
      appendPair(out, keys[first + static_cast<size_t>(i)], playoutfields::toText(f.kind, p));
    }
  }
  return out;
}

void PlayoutItem::fromText(const QString& text, int /*options*/) {
  using namespace playoutfields;
  *this = PlayoutItem();
  const auto& fields = itemFields();
  const KeyIndex& keys = itemTextKeyIndex();
  std::bitset<64 * 64> seen;
  static_assert(PlayoutItem::kCharacteristics < 64);

  // The pairs are taken word by word. A key counts at the start of the text or right after a
  // blank and runs to the "="; the first occurrence of a key wins. Its value lies between double
  // quotes after the "=" (to the end of the text when the closing quote is missing) or runs to the
  // next blank. A quoted value is passed over whole, whatever its key, so that a key inside it (a
  // title that holds " ArtistName_1=") is part of that value. A word whose text before its first
  // "=" holds a double quote is no pair.
  const QChar* s = text.constData();
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (s[i] == u' ') {
      ++i;
      continue;
    }
    const qsizetype keyStart = i;
    qsizetype j = i;
    while (j < n && s[j] != u'=' && s[j] != u' ' && s[j] != u'"') ++j;
    if (j >= n || s[j] != u'=') {  // a word that is no pair (a key holds no double quote)
      i = text.indexOf(u' ', j);
      if (i < 0) i = n;
      continue;
    }
    qsizetype start = j + 1;
    qsizetype end;
    const bool quoted = start < n && s[start] == u'"';
    if (quoted) {
      ++start;
      end = text.indexOf(u'"', start);
      if (end < 0) end = n;
      // What follows the closing quote up to the next blank belongs to no key.
      i = end < n ? text.indexOf(u' ', end + 1) : n;
      if (i < 0) i = n;
    } else {
      end = text.indexOf(u' ', start);
      if (end < 0) end = n;
      i = end;
    }

    const int code = j - keyStart <= 64 ? keys.find(QStringView(s + keyStart, j - keyStart)) : -1;
    if (code < 0 || seen.test(static_cast<size_t>(code))) continue;
    seen.set(static_cast<size_t>(code));
    const Field<PlayoutItem>& f = fields[static_cast<size_t>(code / 64)];
    const QStringView raw(s + start, end - start);
    void* target = f.at(*this, code % 64);
    const bool escaped = raw.contains(u'{');
    if (f.kind == Kind::Str) {
      *static_cast<QString*>(target) = escaped ? decodeItemTextEscapes(raw) : raw.toString();
    } else if (escaped) {
      const QString value = decodeItemTextEscapes(raw);
      playoutfields::fromText(f.kind, target, QStringView(value));
    } else {
      playoutfields::fromText(f.kind, target, raw);
    }
  }

  if (!cartNumber.isEmpty()) {
    // The text carries the cart by its number only: a cart without audio until the cart store's
    // cart replaces it.
    cart = PlayoutCart::create();
    cart->number = cartNumber;
  }
}

}  // namespace kestrune
