#pragma once
// The system-information utility object: what the programs ask about the machine they run on.
#include <QString>

namespace kestrune::SystemInfo {

// Shaped like the Windows OSVERSIONINFOEX record. On Linux the platform is 2 (the NT family:
// the process memory counters exist), the Windows version numbers are 0 (no Windows version
// applies) and the service-pack text holds the system's name and kernel version.
struct OSVersionInfoRecord {
  int PlatformId = 2;
  int MajorVersion = 0;
  int MinorVersion = 0;
  int BuildNumber = 0;
  QString CSDVersion;   // at most 128 characters
  int ProductType = 1;  // 1 workstation
};

OSVersionInfoRecord OSVersionInfo();
OSVersionInfoRecord OSVersionInfoEx();
bool IsNT();  // platform 2

QString ComputerName();
QString WindowsFolder();  // the stand-in of the Windows folder below the machine root

// The database components (IsMDACInstalled) are asked of the play-out library, which holds the
// database: playout/DatabaseComponents.h.
// The web components the programs need (Qt Network with TLS support is part of the build).
bool IsIE4Installed(bool showMessage = true);

}  // namespace kestrune::SystemInfo
