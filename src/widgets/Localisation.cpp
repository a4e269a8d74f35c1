/*
 * Reads the system locale into module-wide values, loads tab-separated language tables and selects
 * one of them by numeric ID. InitialiseLocalisation fills the locale values and may then call
 * LoadLanguageFiles, which finds the files, turns each into tables through AddLanguageFile and
 * ends by calling SetLanguage. These functions communicate through the module variables rather
 * than return values, so their order matters: the ID must be non-zero and LanguagesLoaded set
 * before a lookup can succeed. The two control functions depend only on SystemCharset, which they
 * record on widgets as a property.
 */
#include "widgets/Localisation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextStream>
#include <QWidget>

#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/ProblemReport.h"
#include "platform/ProgramIdentity.h"

namespace kestrune::LocalisationFN {

// Shared state of the module. ResetLocalisation puts each of these back to the value given here,
// so a variable added here needs a line there too.
qint16 SystemCharset = 0;
QString SystemCodePage;
qint32 SystemCountryCode = 0;
QString SystemCountryName;
QString SystemNativeCountryName;
std::vector<LanguageTable> Languages;
bool LanguagesLoaded = false;
// 0 means that InitialiseLocalisation has not run yet; LoadLanguageFiles tests for it.
qint32 CurrentLanguageID = 0;
qint16 CurrentLanguageIndex = 0;

namespace {
// International dialling codes, the Windows locale's "country code".
int dialingCode(QLocale::Territory t) {
  switch (t) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
      return 1;
    case QLocale::Russia:
      return 7;
    case QLocale::Greece:
      return 30;
    case QLocale::Netherlands:
      return 31;
    case QLocale::Belgium:
      return 32;
    case QLocale::France:
      return 33;
    case QLocale::Spain:
      return 34;
    case QLocale::Hungary:
      return 36;
    case QLocale::Italy:
      return 39;
    case QLocale::Switzerland:
      return 41;
    case QLocale::Austria:
      return 43;
    case QLocale::UnitedKingdom:
      return 44;
    case QLocale::Denmark:
      return 45;
    case QLocale::Sweden:
      return 46;
    case QLocale::Norway:
      return 47;
    case QLocale::Poland:
      return 48;
    case QLocale::Germany:
      return 49;
    case QLocale::Australia:
      return 61;
    case QLocale::NewZealand:
      return 64;
    case QLocale::Japan:
      return 81;
    case QLocale::SouthKorea:
      return 82;
    case QLocale::China:
      return 86;
    case QLocale::Turkey:
      return 90;
    case QLocale::Portugal:
      return 351;
    case QLocale::Ireland:
      return 353;
    case QLocale::Finland:
      return 358;
    // A territory not listed gets 1, the same as the United States, so 1 does not prove a match.
    default:
      return 1;
  }
}

// Lines of a language file: the code page, or UTF-8 after a byte-order mark.
QStringList readLines(const QString& path, bool* opened) {
  QFile f(path);
  *opened = f.open(QIODevice::ReadOnly);
  if (!*opened) return {};
  QString text = codepage::decodeFile(f.readAll());
  // The pair must go first: with lone returns replaced first, "a\r\nb" would become "a\n\nb" and
  // gain an empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  // A final line end leaves one empty piece after the split, which is no line. An empty text also
  // ends up as an empty list here, which AddLanguageFile ignores.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Sorting by name fixes the load order, and with it each language's index in Languages.
QStringList matchingFiles(const QString& folder) {
  QDir dir(folder);
  if (!dir.exists()) return {};
  QStringList names = dir.entryList(QDir::Files, QDir::Name);
  QStringList out;
  for (const QString& n : names)
    if (n.startsWith(QLatin1String("lang-"), Qt::CaseInsensitive) &&
        n.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
      out << dir.filePath(n);
  return out;
}

// Clamps before narrowing, so the ID fits a qint16 and is at least 1: 0 gives 1, 44.9 gives 44 and
// 40000 gives 32767.
qint16 idOf(double v) { return v < 1 ? 1 : (v > 32767 ? 32767 : qint16(v)); }
}  // namespace

// Works in two passes, because the tables must have their final size before a cell can be stored
// by string number. With a header of three cells there are two languages; a line "12", "Yes", "Ja"
// then puts "Yes" at Strings[12] of the first new table and "Ja" at Strings[12] of the second.
QStringList AddLanguageFile(const QString& file, const QStringList& lines, bool single,
                            std::vector<LanguageTable>& languages) {
  QStringList skipped;
  if (lines.isEmpty()) return skipped;
  const QStringList header = lines.first().split(QLatin1Char('\t'));
  // The header's first cell stands above the string numbers and names no language. A header
  // without a tab therefore adds nothing.
  const int columns = int(header.size()) - 1;
  if (columns < 1) return skipped;
  // Where this file's tables begin; the second pass adds the column offset to it.
  const size_t before = languages.size();
  const QString base = FileSystemTools::BaseNameOf(file);
  for (int j = 1; j <= columns; ++j) {
    LanguageTable t;
    t.Name = header[j];
    t.FileName = file;
    if (single) {
      // The ID stands in round brackets after the name: «English (44)».
      t.ID = idOf(GeneralTools::Val(
          GetParameterValueEx(header[j], QStringLiteral("("), QString(), false, QStringLiteral(")"), false)));
    } else {
      // The ID comes from the file name, so all columns of such a file share it and
      // FindLanguageIndex returns the first of them.
      t.ID = idOf(GeneralTools::Val(GeneralTools::ExtractField(base, 6, QStringLiteral("-"))));
    }
    languages.push_back(t);
  }
  // The string number of each line: -1 for a line that names none (skipped without a word), and
  // a number outside the table's range is skipped with a report, since a table sized by it
  // would not fit in memory.
  std::vector<int> numbers(size_t(lines.size()), -1);
  // Starting at 1 gives every table at least the entries 0 and 1, even if no line names a number.
  int largest = 1;
  for (qsizetype k = 1; k < lines.size(); ++k) {
    if (lines[k].isEmpty()) continue;
    const double v = GeneralTools::Val(lines[k].section(QLatin1Char('\t'), 0, 0));
    // The range is tested on the double, before the cast to int, which a huge value would
    // overflow. 65535.5 still passes and is cut to 65535.
    if (v < 0 || v >= kMaxStringNumber + 1.0) {
      // k counts from the header as 0, so k + 1 is the line number an editor shows.
      skipped << QString::number(k + 1);
      continue;
    }
    const int number = int(v);
    // Catches 0 and fractions below 1; the entry stays -1 and the second pass ignores the line.
    if (number <= 0) continue;
    numbers[size_t(k)] = number;
    largest = std::max(largest, number);
  }
  // Runs over the tables of earlier files as well, so that all have the same length afterwards. If
  // the largest number in this file is 40, each ends with 41 entries, and entry 0 is never filled
  // from a file.
  for (LanguageTable& t : languages) {
    while (t.Strings.size() > largest + 1) t.Strings.removeLast();
    while (t.Strings.size() < largest + 1) t.Strings.append(QString());
  }
  for (qsizetype k = 1; k < lines.size(); ++k) {
    const int number = numbers[size_t(k)];
    if (number < 0) continue;
    const QStringList cells = lines[k].split(QLatin1Char('\t'));
    // Cells beyond the header's columns are ignored, and missing cells leave the empty string. If
    // a number occurs twice, the later line wins for the cells it has.
    for (int j = 1; j < cells.size() && j <= columns; ++j) languages[before + j - 1].Strings[number] = cells[j];
  }
  return skipped;
}

qint16 CodePageToCharset(const QString& codePage) {
  static const struct {
    const char* page;
    qint16 charset;
  } kTable[] = {{"932", 128}, {"936", 134},  {"949", 129},  {"950", 136},  {"1250", 238}, {"1251", 204},
                {"1252", 0},  {"1253", 161}, {"1254", 162}, {"1255", 177}, {"1256", 178}, {"1257", 186}};
  for (const auto& e : kTable)
    if (codePage == QLatin1String(e.page)) return e.charset;
  // An unlisted code page gives 0, the same charset as 1252.
  return 0;
}

QString TrimAtNull(const QString& text) {
  const qsizetype p = text.indexOf(QChar(0));
  return p < 0 ? text : text.left(p);
}

// Leaves the ID and index in agreement: 44 is tried first, then 1. If neither is loaded, the ID is
// 1 and the index 0.
void InitialiseLocalisation(bool loadLanguages) {
  // Must be non-zero before LoadLanguageFiles runs, which would otherwise call back into this
  // function.
  CurrentLanguageID = 44;
  CurrentLanguageIndex = 0;
  const QLocale loc = QLocale::system();
  SystemCountryCode = dialingCode(loc.territory());
  SystemCountryName = TrimAtNull(QLocale::territoryToString(loc.territory()));
  SystemNativeCountryName = TrimAtNull(loc.nativeTerritoryName());
  SystemCodePage = TrimAtNull(QString::number(codepage::current()));
  SystemCharset = CodePageToCharset(SystemCodePage);
  if (loadLanguages) {
    LoadLanguageFiles();
    // Looked up again because LoadLanguageFiles returns early when the tables are already loaded
    // or a file cannot be opened, and because SetLanguage may have chosen a fallback index while
    // keeping ID 44.
    CurrentLanguageIndex = FindLanguageIndex(CurrentLanguageID);
    if (CurrentLanguageIndex == 0) {
      CurrentLanguageID = 1;
      CurrentLanguageIndex = FindLanguageIndex(1);
    }
  }
}

void LoadLanguageFiles() {
  // Passing false fills in the locale values without coming back here to load.
  if (CurrentLanguageID == 0) InitialiseLocalisation(false);
  if (LanguagesLoaded) return;
  // Set before any file is read: SetLanguage and FindLanguageIndex find nothing without it. It
  // also means that a failed load is not repeated until ResetLocalisation.
  LanguagesLoaded = true;

  const QString programFolder = ProgramIdentity::current().programFolder();
  QStringList files = matchingFiles(findFileNoCase(programFolder, QStringLiteral("Languages")));
  bool single = false;
  // The first place that yields files wins: the Languages folder, then the program folder, and
  // last the single language.txt.
  if (files.isEmpty()) files = matchingFiles(programFolder);
  if (files.isEmpty()) {
    const QString one = findFileNoCase(programFolder, QStringLiteral("language.txt"));
    files << (one.isEmpty() ? joinPath(programFolder, QStringLiteral("language.txt")) : one);
    single = true;
  }

  for (const QString& file : files) {
    if (FileSystemTools::FileLength(file) <= 0) continue;
    bool opened = false;
    const QStringList lines = readLines(file, &opened);
    if (!opened) return;  // keeps what was loaded; no language is chosen
    const QStringList skipped = AddLanguageFile(file, lines, single, Languages);
    if (!skipped.isEmpty())
      reportProblem(QStringLiteral("The language file %1 has string numbers that are below 0 or above %2 (line %3); "
                                   "those lines are skipped.")
                        .arg(file)
                        .arg(kMaxStringNumber)
                        .arg(skipped.mid(0, 10).join(QStringLiteral(", "))));
    if (single) break;
  }
  SetLanguage(CurrentLanguageID);
}

// With no tables the result is ID 44 and index 0, whatever was asked for. Otherwise the requested
// ID is kept even when the index falls back to 44, or to 1 if 44 itself was requested. With tables
// 44 and 49 in that order, asking for 33 leaves ID 33 and index 1.
void SetLanguage(qint32 languageId) {
  CurrentLanguageID = 44;
  CurrentLanguageIndex = 0;
  if (!LanguagesLoaded || Languages.empty()) return;
  CurrentLanguageID = languageId;
  CurrentLanguageIndex = FindLanguageIndex(languageId);
  if (CurrentLanguageIndex == 0) CurrentLanguageIndex = FindLanguageIndex(languageId == 44 ? 1 : 44);
}

// Returns a 1-based position, so callers subtract 1 to index Languages; 0 means not found. The
// first table wins when several share an ID.
qint16 FindLanguageIndex(qint32 languageId) {
  if (!LanguagesLoaded || Languages.empty()) return 0;
  for (size_t i = 0; i < Languages.size(); ++i)
    if (Languages[i].ID == languageId) return qint16(i + 1);
  return 0;
}

bool SetItemsControlsToSysCharSet(const QList<QWidget*>* controls) {
  WriteDebugLine(QStringLiteral("Start LocalisationFN:SetItemsControlsToSysCharSet"), 10, indent::In);
  if (!controls) {
    WriteDebugLine(QStringLiteral("Exit LocalisationFN:SetItemsControlsToSysCharSet - No ItemsControls specified"), 10,
                   indent::Out);
    return false;
  }
  for (QWidget* w : *controls) {
    // Null entries are passed over and do not change the result, which is false only for a missing
    // list.
    if (!w) continue;
    const bool fontControl = qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QLabel*>(w) ||
                             qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabWidget*>(w);
    if (!fontControl) continue;
    const QVariant current = w->property("charset");
    // The validity test matters when SystemCharset is 0: an unset property also converts to 0, and
    // the control would never be marked.
    if (!current.isValid() || current.toInt() != SystemCharset) w->setProperty("charset", int(SystemCharset));
  }
  WriteDebugLine(QStringLiteral("Finish LocalisationFN:SetItemsControlsToSysCharSet"), 10, indent::Out);
  return true;
}

bool SetControlsToSysCharSet(QWidget* form) {
  WriteDebugLine(QStringLiteral("Start LocalisationFN:SetControlsToSysCharSet"), 10, indent::In);
  if (!form) {
    WriteDebugLine(QStringLiteral("Exit LocalisationFN:SetControlsToSysCharSet - No Form specified"), 10, indent::Out);
    return false;
  }
  WriteDebugLine(QStringLiteral("Form: ") + form->objectName(), 10, indent::None);
  // The search is recursive, so nested controls are included, but the form itself is not.
  const QList<QWidget*> controls = form->findChildren<QWidget*>();
  const bool result = SetItemsControlsToSysCharSet(&controls);
  WriteDebugLine(QStringLiteral("Finish LocalisationFN:SetControlsToSysCharSet"), 10, indent::Out);
  return result;
}

// The zero ID and the cleared flag together make the next LoadLanguageFiles read the locale and
// the files afresh.
void ResetLocalisation() {
  SystemCharset = 0;
  SystemCodePage.clear();
  SystemCountryCode = 0;
  SystemCountryName.clear();
  SystemNativeCountryName.clear();
  Languages.clear();
  LanguagesLoaded = false;
  CurrentLanguageID = 0;
  CurrentLanguageIndex = 0;
}

}  // namespace kestrune::LocalisationFN
