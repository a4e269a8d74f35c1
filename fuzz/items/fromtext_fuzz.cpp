// Random item texts into PlayoutItem::fromText and LoadItemFromText. Besides not crashing, an
// item must survive its own text form: what toText writes, fromText reads back to the same text.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "playout/PlayoutItem.h"
#include "templates/ItemRoutines.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  PlayoutItemPtr item;
  LoadItemFromText(nullptr, text, item);

  PlayoutItem a;
  a.fromText(text);
  const QString once = a.toText();
  PlayoutItem b;
  b.fromText(once);
  const QString twice = b.toText();
  if (once != twice || !ItemsAreEqual(std::make_shared<PlayoutItem>(a), std::make_shared<PlayoutItem>(b), true)) {
    fprintf(stderr, "round trip differs:\n%s\n%s\n", once.toUtf8().constData(), twice.toUtf8().constData());
    abort();
  }
  if (once.contains(QLatin1Char(',')) || once.contains(QLatin1Char('\n')) || once.contains(QLatin1Char('\r'))) abort();
  (void)a.propertyText(QStringLiteral("XML"));
  return 0;
}
