#pragma once
// The block of comment and meta lines that published HTML pages get after their "<HTML" line.
#include <QString>

namespace kestrune {

// Whether a page is XML: "<?xml version=" (any case) begins at one of its first 1023 characters.
// Its values are then escaped for XML, and the header block is written as XML.
bool IsXmlPage(const QString& page);

// Whether an XML page (IsXmlPage) is a UTF-8 document: its declaration names UTF-8 or no
// encoding at all (XML then reads the document as UTF-8). The File/FTP output reads and writes
// such a page as UTF-8 whatever the code page, so that it is what it declares; a page that names
// another encoding is read and written in the code page, as every other text file.
bool IsUtf8XmlPage(const QString& page);

// Inserts, after the line break that ends the line holding "<HTML" (any case), the "last
// updated" comment with the time and date, the RE-GENERATOR meta line with the program's product
// name and version, a refresh line when refreshSeconds > 0, the two no-cache lines when noCache
// is not 0, and the closing comment and an empty line. A page without "<HTML", or without a
// line break after it, comes back unchanged. Every call adds a block.
//
// An XML page (IsXmlPage) stays well formed: its meta elements are closed ("<meta ... />"), and
// the block goes after the line break that follows the end of the "<html" start tag, which may
// span lines (a ">" inside a quoted attribute value does not end it).
QString AddHTMLHeaderInfo(const QString& page, qint32 refreshSeconds, qint32 noCache);

}  // namespace kestrune
