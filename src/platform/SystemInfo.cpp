/*
 * Takes the computer's name from the host name Qt reports.
 */
#include "platform/SystemInfo.h"

#include <QSysInfo>

namespace kestrune {

QString computerName() { return QSysInfo::machineHostName(); }

}  // namespace kestrune
