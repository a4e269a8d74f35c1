#pragma once
// The main program's command-line switches. Start-up keeps the command line as one blank
// followed by the whole command line in upper case (GeneralTools::CommandLine); a switch is
// present when its upper-case text occurs anywhere in that. A switch with a value counts only
// where it starts a blank-separated word: the text after "=" up to the next blank, or between
// double quotes.
#include <QString>

namespace kestrune::startupswitches {

// " " + the command line in upper case.
QString storedCommandLine(const QString& commandLine);
// True when the switch ("/SILENT") occurs in the stored command line, in any case.
bool present(const QString& storedCommandLine, const QString& switchText);

// The value of "/Profile=" in the command line as typed (not upper-cased), "" when there is none.
QString profileValue(const QString& commandLine);

// The number of "/PLAYERS=" in the stored command line, taken as a 16-bit number the way the
// Windows program did (rounded to the nearest whole number, halves to even). 0 when the switch is
// missing, its value is no number, or the number lies outside 1 to 32767: such a value is ignored.
qint16 playersValue(const QString& storedCommandLine);

}  // namespace kestrune::startupswitches
