#pragma once
// The program's small shared procedures: key=value parameters, "{hh}" escapes, XML escaping,
// temporary files, the serial ports that exist, and a handful of text and date routines.
#include <QByteArray>
#include <QList>
#include <QString>
#include <iterator>

#include "common/DateTimeTools.h"

namespace kestrune {

// The value of `key` in a text of key=value parameters, or "".
// With a separator (and a key that does not begin with "<" and an assign other than ">") the key
// is found only at the start of the text or right after a separator; the key is found without
// regard to case; the value follows the assign directly and runs to the next separator, or lies
// between double quotes after the assign (to the end of the text without a closing quote). Where
// the key must begin a word, the pairs are taken one after the other and a quoted value is passed
// over whole: a key inside it is part of that value.
// `clean` passes the value through GeneralTools::CleanValue.
QString GetParameterValue(const QString& text, const QString& key, const QString& assign = QStringLiteral("="),
                          bool clean = false, const QString& separator = QStringLiteral(" "));
// As GetParameterValue, but the separator is put in front only when `separatorInFront` is set,
// and `clean` decodes the value's "{hh}" escapes (GeneralTools::DecodeEscapes).
QString GetParameterValueEx(const QString& text, const QString& key, const QString& assign, bool clean,
                            const QString& separator, bool separatorInFront);

// Decodes "{hh}" escapes the way the text field definitions always have (see the .cpp).
QString DecodeHexEscapes(const QString& text);

// "&" "&amp;", double quote "&quot;", "'" "&apos;", "<" "&lt;", ">" "&gt;" (in that order).
QString XMLEscape(const QString& text);

// The first character of each blank-separated piece in capitals, the rest in small letters.
QString ProperCase(const QString& text);

// Creates a new, empty file with a unique name in `folder` (the system's temporary folder when
// empty) and returns its full path, or "" on failure. The name is the program's title in capitals
// without blanks (first three characters) + eight hexadecimal digits + "." + extension. The file
// is created exclusively (O_CREAT | O_EXCL, mode 0600), so no other process can take the name
// between this call and the caller's use of it.
QString GetTempFile(const QString& folder, const QString& extension);
// The same for a writer that goes on with the file: the new file is left open for reading and
// writing and its descriptor returned (-1 when none could be made), its name in `path`. `folder` must be given.
int OpenNewTempFile(const QString& folder, const QString& extension, QString* path);

// The numbers n (1..255) of the serial ports "COM" + n that exist, ascending.
// "COM" + n is the device named by the text value "COM" + n under HKEY_LOCAL_MACHINE
// "SOFTWARE\Kestrune\COM Ports" (it exists when that device file exists), else /dev/ttyS(n-1)
// (it exists when the system reports a real serial port there).
QList<int> GetCOMPorts();
// The device path of "COM" + n under the mapping above.
QString COMPortDevice(int n);

// "YYYY-MM-DD" + "T" + "hh:nn:ss" of the stamp.
QString FormatDateTimeISO(const TimeStamp& stamp);

// Writes the key, or removes it when the value equals the default. Non-zero on success.
int WriteIniValue(const QString& section, const QString& key, const QString& value, const QString& iniFile,
                  const QString& defaultValue);

// The program folder + "/" + the executable's name + ".rtf" when that file exists, else the
// program folder + "/Updates.rtf".
QString GetUpdateInfoFileName();

// Fills every byte of the array, as sized, with the code-page byte of the text's character at the
// same position, or 0 beyond the text's end. False (the array filled up to that point) when a
// character has no byte in the code page.
bool StringToByteArray(QByteArray& bytes, const QString& text);

// True when the array has never been given a size (no elements).
template <typename Container>
bool IsArrayEmpty(const Container& array) {
  return std::size(array) == 0;
}

}  // namespace kestrune
