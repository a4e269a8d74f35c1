// Random language files read as the start-up reading does, after a language of an earlier file,
// so that the resizing of every table is exercised too. Checks that each table covers exactly
// the string numbers the lines name.
#include <QCoreApplication>
#include <cstdlib>

#include "widgets/Localisation.h"

using namespace kestrune;
namespace L = kestrune::LocalisationFN;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char arg0[] = "fuzz_language_file";
  static char* argv[] = {arg0, nullptr};
  static QCoreApplication app(argc, argv);
  if (size < 1) return 0;
  const bool single = data[0] & 1;
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList lines = text.split(QLatin1Char('\n'));

  std::vector<L::LanguageTable> languages(1);
  languages[0].Strings = QStringList(3, QStringLiteral("earlier"));
  L::AddLanguageFile(single ? QStringLiteral("/x/language.txt") : QStringLiteral("/x/lang-44-Fuzz.txt"), lines, single,
                     languages);
  const qsizetype size0 = languages[0].Strings.size();
  if (size0 < 2 || size0 > L::kMaxStringNumber + 1) std::abort();
  for (const L::LanguageTable& t : languages) {
    if (t.Strings.size() != size0) std::abort();  // every table spans the same numbers
    if (t.ID < 1) std::abort();
  }
  return 0;
}
