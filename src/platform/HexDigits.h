#pragma once
// The value of one hexadecimal digit, for every reader of hex escapes, codes and sizes.

namespace kestrune {

// 0 to 15 for "0"-"9", "a"-"f" and "A"-"F"; -1 for any other character. Takes a QChar's
// unicode() or a char alike (a negative char is no digit).
constexpr int hexDigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return int(c - U'0');
  if (c >= U'a' && c <= U'f') return int(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return int(c - U'A') + 10;
  return -1;
}

}  // namespace kestrune
