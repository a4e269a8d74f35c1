#pragma once
// The plain text of a piece of HTML that another system wrote (a now-playing line, a table cell):
// the tags dropped, the entities read, the blanks of the source run together, line breaks and
// paragraphs as line feeds, no-break spaces as spaces.
//
// The program reads it the way its windows show rich text, through the reader it installs at
// start-up (templates/ui: installRichTextReader). Without one the text is read here, by the same
// rules for what such lines hold: inline markup, entities, <br>, paragraphs and headings, lists,
// <pre>, images (U+FFFC), comments, and the content of <head>, <title>, <script> and <style>
// left out.
#include <QString>
#include <functional>

namespace kestrune::htmltext {

// Through the installed reader, else readHere().
QString plainText(const QString& html);
// The reading without a reader installed.
QString readHere(const QString& html);

using Reader = std::function<QString(const QString& html)>;
// Returns the reader installed before.
Reader setReader(Reader reader);

}  // namespace kestrune::htmltext
