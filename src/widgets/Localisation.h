#pragma once
// Dialog charsets and language tables (module LocalisationFN).
//
// At start-up the program reads the system locale, derives the GDI charset of its code page
// (SystemCharset) and loads the optional tab-separated language tables. Qt fonts carry no
// charset: SetControlsToSysCharSet keeps its trace lines and records the charset on each control
// it would have changed as the dynamic property "charset", so that a window's controls can still
// be checked.
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace kestrune::LocalisationFN {

struct LanguageTable {
  QString Name;
  qint16 ID = 1;
  QString FileName;
  QStringList Strings;  // 0-based, indexed by string number
};

// Module values, kept for the whole run.
extern qint16 SystemCharset;
extern QString SystemCodePage;
extern qint32 SystemCountryCode;
extern QString SystemCountryName;
extern QString SystemNativeCountryName;
extern std::vector<LanguageTable> Languages;  // index 0 is language 1
extern bool LanguagesLoaded;
extern qint32 CurrentLanguageID;
extern qint16 CurrentLanguageIndex;  // 1-based, 0 = none

// String numbers of a language table run from 1 to this; a line with a number outside is skipped.
constexpr int kMaxStringNumber = 65535;

// Adds the languages of one language file (its lines, the header first) to `languages`, as the
// start-up loading does: one table per language column, every table resized to the file's
// largest string number. `single` is the one "language.txt", whose IDs stand in the column names.
// Returns the 1-based numbers of the lines skipped for a string number below 0 or above
// kMaxStringNumber.
QStringList AddLanguageFile(const QString& file, const QStringList& lines, bool single,
                            std::vector<LanguageTable>& languages);

qint16 CodePageToCharset(const QString& codePage);
QString TrimAtNull(const QString& text);
void InitialiseLocalisation(bool loadLanguages);
void LoadLanguageFiles();
void SetLanguage(qint32 languageId);
qint16 FindLanguageIndex(qint32 languageId);

bool SetControlsToSysCharSet(QWidget* form);
bool SetItemsControlsToSysCharSet(const QList<QWidget*>* controls);

// Tests: back to the state before start-up.
void ResetLocalisation();

}  // namespace kestrune::LocalisationFN
