/*
 * Reads switches out of the command line; values go through GetParameterValue, with "=" before the
 * value and a blank after it.
 */
#include "shell/StartupSwitches.h"

#include <cmath>

#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"

namespace kestrune::startupswitches {

QString storedCommandLine(const QString& commandLine) { return QLatin1Char(' ') + commandLine.toUpper(); }

bool present(const QString& storedCommandLine, const QString& switchText) {
  return storedCommandLine.contains(switchText, Qt::CaseInsensitive);
}

QString profileValue(const QString& commandLine) {
  return GetParameterValue(commandLine, QStringLiteral("/Profile"), QStringLiteral("="), false, QStringLiteral(" "));
}

qint16 playersValue(const QString& storedCommandLine) {
  const QString text =
      GetParameterValue(storedCommandLine, QStringLiteral("/PLAYERS"), QStringLiteral("="), false, QStringLiteral(" "));
  const double number = std::nearbyint(GeneralTools::Val(text));  // ties to even, as CInt
  // Rounding comes first, so 0.5 becomes 0 and is refused while 32767.4 becomes 32767 and passes.
  // The negated test also turns away NaN, which fails both comparisons.
  if (!(number >= 1 && number <= 32767)) return 0;
  return qint16(number);
}

}  // namespace kestrune::startupswitches
