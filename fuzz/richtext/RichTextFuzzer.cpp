// Feeds arbitrary bytes to the rich text reader, and what it reads back through the writer: the
// reader must never crash or hang, and whatever it accepted must survive a write and a read.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

#include "widgets/RichText.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);  // fonts for QTextDocument
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QTextDocument doc;
  if (!kestrune::richtext::read(bytes, doc)) return 0;
  const QByteArray written = kestrune::richtext::write(doc);
  QTextDocument back;
  if (!kestrune::richtext::read(written, back)) abort();
  if (back.toPlainText() != doc.toPlainText()) abort();
  return 0;
}
