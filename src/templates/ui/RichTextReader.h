#pragma once
// The program's reading of HTML into plain text (templates/HtmlText.h): the way its windows read
// rich text.
#include <QString>

namespace kestrune {

// The plain text of `html` as a rich-text document holds it.
QString richTextPlainText(const QString& html);
// Puts richTextPlainText in force as the templates' HTML reader.
void installRichTextReader();

}  // namespace kestrune
