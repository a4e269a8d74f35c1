#pragma once
// A settings file that could not be read whole is copied aside before anything rewrites it, so
// that whatever the program could not understand is never lost.
#include <QString>

namespace kestrune {

// Copies `path` to `path` + ".damaged-" + date and time ("yyyyMMdd-HHmmss", a "-2", "-3", ...
// added when that name is taken), mode 0600. Returns the copy's path, or "" when it failed.
QString keepDamagedCopy(const QString& path);

}  // namespace kestrune
