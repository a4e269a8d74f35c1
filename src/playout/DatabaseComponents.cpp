/*
 * Asks Qt whether its SQLite driver is available, whatever the arguments.
 */
#include "playout/DatabaseComponents.h"

#include <QSqlDatabase>

namespace kestrune::SystemInfo {

bool IsMDACInstalled(bool, const QString&) { return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")); }

}  // namespace kestrune::SystemInfo
