#include <QStringList>

#include "common/DebugLog.h"
#include "dablink/DabTypes.h"
#include "platform/CodePage.h"
#include "platform/ProgramIdentity.h"

namespace kestrune::dab {

QString maskPasswords(const QString& data) { return data; }

void adoptHostSettings(int codePage, int debugMode, const QString& debugPath, const QString& exeName) {
  codepage::setCurrent(codePage);
  setDebugMode(debugMode);
  setDebugPath(debugPath);
  ProgramIdentity identity = ProgramIdentity::current();
  identity.exeName = exeName;
  ProgramIdentity::set(identity);
}

}  // namespace kestrune::dab
