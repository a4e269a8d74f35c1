#pragma once
// What the print preview window does, apart from its widgets: the shown text or file (rich text
// where the file holds rich text, else plain text), its captions, printing the whole text or the
// selection into a printer, and saving as rich or plain text by the chosen name's extension.
#include <QString>
#include <QTextDocument>

class QPrinter;
class QTextCursor;

namespace kestrune {

class PrintPreviewModel {
 public:
  PrintPreviewModel();

  QTextDocument& document() { return document_; }

  // The shown file's name: set by DisplayFile, "" for a shown text, cleared when the window closes.
  QString shownFile;

  // The size of a file in bytes, -1 when it does not exist.
  static qint64 fileLength(const QString& path);
  static QString textCaption(const QString& caption);
  static QString fileCaption(const QString& caption, const QString& fileName);

  // Shows `text` as plain text (rich-text control words in it show literally).
  void setText(const QString& text);
  // Empties the text and, when the shown file has a length above 0, loads it as rich text, or as
  // plain text when it is not rich text.
  void loadViewerFile();
  void clear();

  // Prints the selection of `cursor` when it has one, else the whole text. Returns false with
  // `error` set when the printer fails.
  bool print(QPrinter& printer, const QTextCursor& cursor, QString* error = nullptr) const;

  // The name the save dialog suggests: the shown file's name without its folder.
  QString suggestedSaveName() const;
  // True when `path`'s extension is "rtf" in any case: such a file gets rich text, any other plain text.
  static bool savesAsRichText(const QString& path);
  // Writes the whole text to `path`; false with `error` set when it cannot be written.
  bool save(const QString& path, QString* error = nullptr) const;

 private:
  QTextDocument document_;
};

}  // namespace kestrune
