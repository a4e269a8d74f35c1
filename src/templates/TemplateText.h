#pragma once
// Small text helpers of the renderer: 1-based positions, as the template language counts them
// (pos1(text, from, what) is the 1-based position of `what` at or after `from`, or 0), and ASCII
// case mapping for values that need no Unicode rules.
#include <QString>
#include <QStringView>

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

inline bool isAscii(QStringView v) {
  for (QChar c : v)
    if (c.unicode() >= 0x80) return false;
  return true;
}

inline char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
inline char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

}  // namespace kestrune::templatetext
