#pragma once
// Percent-encoding and -decoding of texts for URLs and form bodies. Characters become bytes in
// the program's code page (Windows-1252 by default) before they are encoded.
#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrune {

// Letters, digits and "-", "_", ".", "~" stay; a blank becomes "+" when replaceSpaces, else
// stays a blank; every other character becomes "%" and two capital hexadecimal digits per byte.
QString URLEncode(const QString& sourceString, bool replaceSpaces);

// A value to put in a URL query: letters, digits, "-", "_", ".", "~" and the characters of `keep`
// stay; every other character, a blank too, becomes "%" and two capital hexadecimal digits per
// byte, so that "&", "=", "+" and "#" in the value reach the server as part of it.
QString URLEncodeQueryValue(const QString& value, QStringView keep = {});

// ASCII letters and digits stay, a blank becomes "+", everything else "%XX".
QString URLEncode2(const QString& text);

// Byte by byte: letters stay, 32 becomes "+", every other byte (digits too) "%XX".
QString URLEncodeB2(const QByteArray& bytes);

// "+" becomes a blank; "%" and the two characters after it become the character of that code
// when they read as a hexadecimal number, and stay as they are otherwise.
QString URLDecode2(const QString& text);

// "%XX" gives that byte, "+" the byte 32, any other character the low byte of its code. No
// value when the characters after a "%" do not read as a hexadecimal number.
std::optional<QByteArray> URLDecodeB2(const QString& text);

}  // namespace kestrune
