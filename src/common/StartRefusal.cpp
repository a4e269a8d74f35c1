#include "common/StartRefusal.h"

#include <cstdio>

#include "platform/ProgramIdentity.h"

namespace kestrune {

void tellStartRefused(const QString& reason) {
  QString line = ProgramIdentity::current().exeName + QStringLiteral(": start refused: ") + reason.trimmed();
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  std::fprintf(stderr, "%s\n", qUtf8Printable(line));
  std::fflush(stderr);
}

}  // namespace kestrune
