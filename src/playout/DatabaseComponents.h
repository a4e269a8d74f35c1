#pragma once
// Whether the database components the play-out needs are there. Part of the system-information
// utility object, kept beside the play-out's database so that the core needs no SQL.
#include <QString>

namespace kestrune::SystemInfo {

// The database components: the Qt SQLite driver. `showMessage` and `minimumVersion` are kept for
// the callers' form; nothing is shown.
bool IsMDACInstalled(bool showMessage = true, const QString& minimumVersion = {});

}  // namespace kestrune::SystemInfo
