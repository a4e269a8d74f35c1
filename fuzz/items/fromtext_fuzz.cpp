// Random item texts into PlayoutItem::fromText and LoadItemFromText. Besides not crashing, an
// item must survive its own text form: what toText writes, fromText reads back to the same text;
// and the item reader must find each text value where the program's key=value parser finds it
// (the same pairs, the same quoted values passed over).
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "common/GeneralProcedures.h"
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

  // Where the raw value holds no escape (the two readers decode escapes each their own way).
  const struct {
    const char* key;
    const QString& value;
  } texts[] = {{"Reference", a.reference},   {"ItemTitle", a.itemTitle},        {"Notes", a.notes},
               {"CartNumber", a.cartNumber}, {"ArtistName_1", a.artistName[0]}, {"ArtistName_3", a.artistName[2]}};
  for (const auto& t : texts) {
    const QString raw =
        GetParameterValueEx(text, QString::fromLatin1(t.key), QStringLiteral("="), false, QStringLiteral(" "), true);
    if (raw.contains(QLatin1Char('{')) || raw == t.value) continue;
    fprintf(stderr, "%s: the parser gives \"%s\", the item reader \"%s\"\n", t.key, raw.toUtf8().constData(),
            t.value.toUtf8().constData());
    abort();
  }
  return 0;
}
