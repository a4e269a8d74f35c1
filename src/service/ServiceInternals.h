#pragma once
// Helpers shared by the parts of cKIVService (not part of its interface).
#include <QString>
#include <exception>

#include "common/DebugLog.h"
#include "service/OutputKinds.h"
#include "service/cKIVService.h"

namespace kestrune::serviceinternal {

// Whether WriteDebugLine would write a line of this level, so that the per-output trace texts of
// an update are only built when they are written (a line that is not written changes nothing).
inline bool traceWanted(int level) {
  const int mode = debugMode();
  if (mode == 0) return false;
  if (mode == -1) return true;
  return (level == -1 ? 5 : level) <= mode;
}

inline void trace(int level, const QString& text, int indentAction = indent::None) {
  WriteDebugLine(text, level, indentAction);
}

void reportOutputFailure(const char* member, int type, int number, qint16 serviceNumber, const QString& what);

}  // namespace kestrune::serviceinternal

namespace kestrune {

template <class F>
void cKIVService::callOutput(const char* member, int type, int number, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    serviceinternal::reportOutputFailure(member, type, number, serviceNumber_, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    serviceinternal::reportOutputFailure(member, type, number, serviceNumber_, QStringLiteral("an unknown error"));
  }
}

}  // namespace kestrune
