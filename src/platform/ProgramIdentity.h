#pragma once
// Program-wide identity values: executable name, program folder, title, product name, version,
// and the company and copyright texts of the program's version information.
// Each program sets them once in main() before anything else runs.
#include <QString>

namespace kestrune {

struct ProgramIdentity {
  QString exeName = QStringLiteral("OlvaneKIV4");  // the executable's name without extension
  QString title = QStringLiteral("OlvaneKIV4");    // message box captions
  QString productName = QStringLiteral("OlvaneKIV");
  int major = 4;
  int minor = 0;
  int revision = 0;
  QString companyName = QStringLiteral("Kestrune");
  QString legalCopyright;

  // The program folder below the machine root (created on use).
  QString programFolder() const;
  QString versionText() const;  // "major.minor.revision"

  static ProgramIdentity& current();
  static void set(const ProgramIdentity& identity);
};

}  // namespace kestrune
