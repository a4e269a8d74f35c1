/*
 * Holds the document of a print preview and moves it between text, files and a printer. Content
 * comes in through setText or, once shownFile is set, through loadViewerFile; each replaces what
 * was there. Printing and saving only read the document, and report failure by false with a text
 * when the caller passes a place for one.
 */
#include "shell/PrintPreviewModel.h"

#include <QFileInfo>
#include <QPrinter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <memory>

#include "platform/CodePage.h"
#include "widgets/RichText.h"

namespace kestrune {

PrintPreviewModel::PrintPreviewModel() = default;

// An existing empty file gives 0, and a missing one, a folder or an empty path gives -1.
qint64 PrintPreviewModel::fileLength(const QString& path) {
  if (path.isEmpty()) return -1;
  const QFileInfo fi(path);
  return fi.exists() && fi.isFile() ? fi.size() : -1;
}

QString PrintPreviewModel::textCaption(const QString& caption) {
  return caption.isEmpty() ? QStringLiteral("Print Preview") : caption;
}

QString PrintPreviewModel::fileCaption(const QString& caption, const QString& fileName) {
  return caption.isEmpty() ? QStringLiteral("Print Preview - ") + fileName : caption;
}

void PrintPreviewModel::clear() { document_.clear(); }

void PrintPreviewModel::setText(const QString& text) {
  document_.clear();
  document_.setPlainText(text);
}

void PrintPreviewModel::loadViewerFile() {
  // Cleared before the checks, so a missing, empty or unreadable file leaves a blank page instead
  // of the previous content.
  document_.clear();
  if (fileLength(shownFile) <= 0) return;
  QFile f(shownFile);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = f.readAll();
  // The bytes decide, not the file name. If reading as rich text fails, the plain text set below
  // replaces whatever was read so far.
  if (richtext::looksLikeRtf(bytes) && richtext::read(bytes, document_)) return;
  document_.setPlainText(codepage::decodeFile(bytes));
}

bool PrintPreviewModel::print(QPrinter& printer, const QTextCursor& cursor, QString* error) const {
  std::unique_ptr<QTextDocument> doc;
  if (cursor.hasSelection()) {
    doc = std::make_unique<QTextDocument>();
    // A fragment doesn't carry the document's default font, so text without a font of its own
    // would otherwise print differently.
    doc->setDefaultFont(document_.defaultFont());
    QTextCursor(doc.get()).insertFragment(cursor.selection());
  } else {
    doc.reset(document_.clone());
  }
  doc->print(&printer);
  if (printer.printerState() == QPrinter::Error) {
    if (error) *error = QStringLiteral("The printer could not print the document.");
    return false;
  }
  return true;
}

QString PrintPreviewModel::suggestedSaveName() const {
  if (shownFile.isEmpty()) return {};
  // Settings imported from Windows may name the file with "\".
  QString name = shownFile;
  // "C:\Lists\day.txt" becomes "C:/Lists/day.txt", whose last section is "day.txt".
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return name.section(QLatin1Char('/'), -1);
}

bool PrintPreviewModel::savesAsRichText(const QString& path) {
  // Only the last suffix counts: "list.RTF" is rich text, "list.rtf.txt" is plain.
  return QFileInfo(path).suffix().compare(QStringLiteral("rtf"), Qt::CaseInsensitive) == 0;
}

bool PrintPreviewModel::save(const QString& path, QString* error) const {
  const QByteArray bytes =
      savesAsRichText(path) ? richtext::write(document_) : codepage::fromUnicode(document_.toPlainText());
  // The bytes go to a temporary file that replaces the target only at commit, so a failed or short
  // write leaves an existing file as it was.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

}  // namespace kestrune
