/*
 * Reads the support settings from the registry afresh at each call, so a changed value counts from
 * the next call on. The getters share one reader; a blank customer name or support address counts
 * as missing and gets a substitute.
 */
#include "supportfile/SupportSettings.h"

#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/SystemInfo.h"

namespace kestrune::supportsettings {

namespace {
QString read(const QString& name, const QString& defaultValue = {}) {
  return RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE, registryKey(), name, defaultValue);
}
}  // namespace

QString registryKey() { return QStringLiteral("SOFTWARE\\Kestrune\\Support File"); }

QString customerIdentifier() { return read(QStringLiteral("CustomerID")).trimmed(); }

QString customerName() {
  const QString name = read(QStringLiteral("CustomerName")).trimmed();
  return name.isEmpty() ? SystemInfo::ComputerName() : name;
}

QString supportEmailAddress() {
  const QString address = read(QStringLiteral("SupportEmail")).trimmed();
  return address.isEmpty() ? QStringLiteral("support@kestrune.com") : address;
}

QString uploadAddress() { return read(QStringLiteral("UploadAddress")).trimmed(); }
// Unlike the other values, the user name and password are not trimmed, since blanks may be part of
// them.
QString uploadUserName() { return read(QStringLiteral("UploadUserName")); }
QString uploadPassword() { return GeneralTools::ScrambleText(read(QStringLiteral("UploadPassword")), true); }

}  // namespace kestrune::supportsettings
