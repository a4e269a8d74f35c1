// Random definitions and lines into the text field extractor (GetField and SetField).
// The first bytes give the settings, the rest is split into prefix, suffix, replacement and source.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <memory>

#include "templates/cTextField.h"

using namespace kestrune;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static int qargc = 1;
  static char name[] = "items_textfield_fuzz";
  static char* qargv[] = {name, nullptr};
  static std::unique_ptr<QCoreApplication> app(new QCoreApplication(qargc, qargv));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > 1 << 16) return 0;
  static cTextField field;  // one extractor for the whole run, as in the program
  field.LineNumber = data[0] % 8;
  field.Start = data[1] % 40;
  field.Length = data[2] % 40;
  field.HTMLCellNumber = data[3] % 5;
  field.CorrectCase = data[4] % 5;
  field.SuffixOptional = data[5] & 1;
  field.KeepHTML = data[5] & 2;
  const QStringList parts =
      QString::fromUtf8(reinterpret_cast<const char*>(data + 6), static_cast<qsizetype>(size - 6)).split(QChar(0x1F));
  field.SetRawPrefix(parts.value(0));
  field.SetRawSuffix(parts.value(1));
  field.ClearReplaceWithSpaces();
  field.AddToReplaceWithSpaces(parts.value(2));
  const QString source = parts.value(3);

  static const QString kDefault = QString(QChar(1)) + QStringLiteral("default");
  const QString got = field.GetField(source, kDefault);
  if (got == kDefault) {
    if (field.LastEndPosition() != 0) abort();
  } else if (field.LastStartPosition() < 0 || field.LastEndPosition() < field.LastStartPosition()) {
    abort();
  }
  QString dest = source;
  field.SetField(dest, got);
  return 0;
}
