#pragma once
// Small text helpers of the renderer: 1-based positions, as the template language counts them
// (pos1(text, from, what) is the 1-based position of `what` at or after `from`, or 0), and ASCII
// case mapping for values that need no Unicode rules.
#include <QString>
#include <QStringView>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrune::templatetext {

inline qsizetype pos1(QStringView text, qsizetype from, QChar what) {
  if (from < 1) from = 1;
  if (from > text.size()) return 0;
  const qsizetype at = text.indexOf(what, from - 1);
  return at < 0 ? 0 : at + 1;
}

// Characters from 1-based `start`, `length` of them (all the rest when negative).
inline QStringView mid1(QStringView text, qsizetype start, qsizetype length = -1) {
  if (start < 1) start = 1;
  if (start > text.size()) return {};
  return length < 0 ? text.mid(start - 1) : text.mid(start - 1, length);
}

inline QChar charAt1(QStringView text, qsizetype p) { return (p >= 1 && p <= text.size()) ? text.at(p - 1) : QChar(); }

inline bool isAscii(QStringView v) { return QtPrivate::isAscii(v); }

inline char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
inline char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The five characters XMLEscape replaces; they lie below 64: one bit each in a mask.
inline bool isXmlSpecial(char16_t c) {
  constexpr quint64 kSpecial = (1ull << '&') | (1ull << '"') | (1ull << '\'') | (1ull << '<') | (1ull << '>');
  return c < 64 && (kSpecial >> c) & 1;
}

// The position of the first character XMLEscape replaces in s[from..n), or n. Most values hold
// none, so the scan looks at eight characters at a time where it can.
inline qsizetype firstXmlSpecial(const char16_t* s, qsizetype from, qsizetype n) {
#if defined(__SSE2__)
  if (n - from >= 8) {
    // '&' and '\'' are the two characters that are 0x27 with bit 0 set, '<' and '>' the two that
    // are 0x3E with bit 1 set: three comparisons find all five.
    const __m128i bit0 = _mm_set1_epi16(1), bit1 = _mm_set1_epi16(2);
    const __m128i ampApos = _mm_set1_epi16(0x27), ltGt = _mm_set1_epi16(0x3E), quot = _mm_set1_epi16('"');
    auto hits = [&](const char16_t* at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i a = _mm_cmpeq_epi16(_mm_or_si128(v, bit0), ampApos);
      const __m128i b = _mm_cmpeq_epi16(_mm_or_si128(v, bit1), ltGt);
      return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_cmpeq_epi16(v, quot))));
    };
    for (; from + 8 <= n; from += 8)
      if (const unsigned m = hits(s + from)) return from + __builtin_ctz(m) / 2;
    if (from == n) return n;
    // The last eight characters, of which those before `from` were seen already.
    const qsizetype seen = from - (n - 8);
    const unsigned m = hits(s + n - 8) >> (2 * seen);
    return m ? from + __builtin_ctz(m) / 2 : n;
  }
#endif
  while (from < n && !isXmlSpecial(s[from])) ++from;
  return from;
}

}  // namespace kestrune::templatetext
