#pragma once
// The Windows-style command line rebuilt from argv: arguments joined by one blank; an argument
// holding a blank (space or tab) is written with double quotes around its value after "=", or around the whole
// argument when it holds no "=".
#include <QString>
#include <QStringList>

namespace kestrune {

QString windowsCommandLine(const QStringList& arguments);  // without the program name
QString windowsCommandLine(int argc, char** argv);         // argv[0] is skipped

// The program's command line as recorded at start-up (empty until set).
QString programCommandLine();
void setProgramCommandLine(const QString& commandLine);

}  // namespace kestrune
