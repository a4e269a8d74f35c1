#pragma once
// The program-wide "ANSI code page": where text meets bytes of the outside world (link wires,
// "{hh}" escapes, URL percent-encoding, Base64 of credentials, device texts, text files), all
// conversions go through here. The code page is the DWORD "CodePage" under HKEY_LOCAL_MACHINE
// "SOFTWARE\Kestrune" (default 1252, Windows-1252; 65001 means UTF-8).
#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrune::codepage {

// The code page in force (read from the registry on first use, then cached).
// Besides 1252, 28591 (Latin-1) and 65001 (UTF-8), the Windows code pages that Qt converts are
// supported (the other windows-125x, 874, 932, 936, 949, 950, the DOS, ISO-8859 and KOI8 pages);
// characters a page cannot hold become "?". An unsupported number falls back to 1252 (reported).
int current();
bool supported(int codePage);
// Sets the code page for this process (tests; start-up after the registry changed).
void setCurrent(int codePage);
// Forgets the cached value so that the next call reads the registry again.
void reload();

// The name of the code page in force as a peer names a character set ("windows-1252", "UTF-8",
// "ISO-8859-1", ...), for a request that says in which set its text is.
QString charsetName();

QByteArray fromUnicode(const QString& text);
QString toUnicode(const QByteArray& bytes);

// The byte of one character in the code page, or -1 when the character has none.
int byteOf(QChar c);
// The character of one byte.
QChar charOf(unsigned char byte);

// Text file content: UTF-8 when it starts with a UTF-8 byte-order mark (the mark is dropped),
// else the code page.
QString decodeFile(const QByteArray& bytes);

// For a text that names its own encoding as UTF-8 whatever the code page (an XML page that
// declares it): the text in UTF-8, and bytes read as UTF-8 (a byte-order mark dropped), nullopt
// when they are not UTF-8 (a file still written in the code page).
QByteArray toUtf8(const QString& text);
std::optional<QString> fromUtf8(const QByteArray& bytes);

}  // namespace kestrune::codepage
