#include "common/SystemInfo.h"

#include <QSysInfo>

#include "platform/Paths.h"

namespace kestrune::SystemInfo {

OSVersionInfoRecord OSVersionInfo() {
  // Read once: the debug log asks for every line, and the system's name comes from a file.
  static const OSVersionInfoRecord record = [] {
    OSVersionInfoRecord r;
    r.CSDVersion = (QSysInfo::prettyProductName() + QStringLiteral(" ") + QSysInfo::kernelType() + QStringLiteral(" ") +
                    QSysInfo::kernelVersion())
                       .left(128);
    return r;
  }();
  return record;
}

OSVersionInfoRecord OSVersionInfoEx() { return OSVersionInfo(); }

bool IsNT() { return OSVersionInfo().PlatformId == 2; }

QString ComputerName() { return QSysInfo::machineHostName(); }

QString WindowsFolder() { return specialFolder(36); }

bool IsIE4Installed(bool) { return true; }

}  // namespace kestrune::SystemInfo
