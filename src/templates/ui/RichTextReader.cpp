/*
 * Turns HTML into plain text through a QTextDocument and registers that function as the reader
 * behind htmltext.
 */
#include "templates/ui/RichTextReader.h"

#include <QTextDocument>

#include "templates/HtmlText.h"

namespace kestrune {

QString richTextPlainText(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

void installRichTextReader() { htmltext::setReader(&richTextPlainText); }

}  // namespace kestrune
