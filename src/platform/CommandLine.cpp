/*
 * Rebuilds a command line from separate arguments, and holds the recorded one for the whole
 * process.
 */
#include "platform/CommandLine.h"

namespace kestrune {

namespace {
QString g_commandLine;
}

QString windowsCommandLine(const QStringList& arguments) {
  QStringList parts;
  for (const QString& a : arguments) {
    if (!a.contains(QLatin1Char(' ')) && !a.contains(QLatin1Char('\t'))) {
      parts << a;
      continue;
    }
    const qsizetype eq = a.indexOf(QLatin1Char('='));
    // The first "=" decides: name=a b becomes name="a b", while a b without one becomes "a b". An
    // empty argument holds no blank, so it adds nothing but its separator.
    if (eq >= 0)
      parts << a.left(eq + 1) + QLatin1Char('"') + a.mid(eq + 1) + QLatin1Char('"');
    else
      parts << QLatin1Char('"') + a + QLatin1Char('"');
  }
  return parts.join(QLatin1Char(' '));
}

QString windowsCommandLine(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return windowsCommandLine(args);
}

QString programCommandLine() { return g_commandLine; }
void setProgramCommandLine(const QString& commandLine) { g_commandLine = commandLine; }

}  // namespace kestrune
