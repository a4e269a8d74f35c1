#pragma once
// The escapes of the item text form: inside a value, "{", double quote, comma, "=", CR, LF and the
// other control characters are written as "{" + two hexadecimal digits + "}" (the character's
// code in the code page), so that an item text holds no raw comma, quote or line break and no
// "KEY=" inside a value.
#include <QString>
#include <QStringView>

namespace kestrune {

QString escapeItemTextValue(QStringView value);
// Every "{hh}" (two hexadecimal digits) becomes the character of that code in the code page; any
// other "{" stays as it is.
QString decodeItemTextEscapes(QStringView value);

}  // namespace kestrune
