#pragma once
// Text helpers of the field extractor and its modifier: the "{hh}" escapes of field definitions
// (with their repeated passes) and proper case.
#include <QString>

namespace kestrune::textfield {

// Decodes "{" + hexadecimal digits + "}" escapes, pass after pass until the text holds no "{":
// "{0D}" is CR; a "{" that starts no escape is removed with the three characters after it.
QString decodeHexEscapes(const QString& text);
// The first character of every blank-separated piece upper case, the rest lower case.
QString properCase(const QString& text);

}  // namespace kestrune::textfield
