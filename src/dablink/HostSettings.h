#pragma once
// Included by a host program (never by the library): hands the host's code page and debug
// settings to the library's own copy.
#include "common/DebugLog.h"
#include "dablink/DabTypes.h"
#include "platform/CodePage.h"
#include "platform/ProgramIdentity.h"

namespace kestrune::dab {

inline void shareHostSettings() {
  adoptHostSettings(codepage::current(), debugMode(), debugPath(), ProgramIdentity::current().exeName);
}

}  // namespace kestrune::dab
