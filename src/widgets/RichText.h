#pragma once
// A small reader and writer of rich text (RTF) for the viewer and editor windows. Qt has none,
// and the windows only need a subset: groups, paragraphs and line breaks, bold, italic,
// underline, font size, "\'hh" and "\u" characters. Font, colour and style tables and the other
// destinations are read and skipped, and unknown control words are ignored.
#include <QByteArray>
#include <QString>

class QTextDocument;
class QTextDocumentFragment;

namespace kestrune::richtext {

// True when the bytes start (after blanks) with "{\rtf", the mark of a rich text file.
bool looksLikeRtf(const QByteArray& bytes);

// Replaces the document's content with the rich text. Returns false, and leaves the document
// unchanged, when the bytes are not rich text or cannot be parsed (no "{\rtf" header, unbalanced
// groups, a bad "\'hh" escape, groups nested too deep).
bool read(const QByteArray& rtf, QTextDocument& document);

// The document (or a part of one) as rich text: pure ASCII, non-ASCII characters as "\u".
QByteArray write(const QTextDocument& document);
QByteArray write(const QTextDocumentFragment& fragment);

}  // namespace kestrune::richtext
