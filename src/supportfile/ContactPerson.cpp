/*
 * Keeps the contact details in the current user's registry and checks them. load() and save() use
 * the same key and value names, which must stay the same on both sides.
 */
#include "supportfile/ContactPerson.h"

#include <QRegularExpression>

#include "common/RegistryTools.h"
#include "common/RegistryWriteGroup.h"

namespace kestrune {

namespace {
using RegistryTools::HKEY_CURRENT_USER;
}

QString ContactPerson::registryKey() { return QStringLiteral("Software\\Kestrune\\Support File\\Contact"); }

void ContactPerson::load() {
  const QString key = registryKey();
  name = RegistryTools::ReadString(HKEY_CURRENT_USER, key, QStringLiteral("Name"));
  company = RegistryTools::ReadString(HKEY_CURRENT_USER, key, QStringLiteral("Company"));
  emailAddress = RegistryTools::ReadString(HKEY_CURRENT_USER, key, QStringLiteral("EmailAddress"));
  telephone = RegistryTools::ReadString(HKEY_CURRENT_USER, key, QStringLiteral("Telephone"));
}

bool ContactPerson::save() const {
  const QString key = registryKey();
  // The writes are made inside one group, and save() returns the result of commit(), not of each
  // write.
  RegistryTools::WriteGroup group;
  RegistryTools::WriteString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), name);
  RegistryTools::WriteString(HKEY_CURRENT_USER, key, QStringLiteral("Company"), company);
  RegistryTools::WriteString(HKEY_CURRENT_USER, key, QStringLiteral("EmailAddress"), emailAddress);
  RegistryTools::WriteString(HKEY_CURRENT_USER, key, QStringLiteral("Telephone"), telephone);
  return group.commit();
}

// Blanks alone count as empty; the form of the address is not checked here.
bool ContactPerson::isComplete() const { return !name.trimmed().isEmpty() && !emailAddress.trimmed().isEmpty(); }

bool ContactPerson::isValidEmailAddress(const QString& address) {
  static const QRegularExpression form(
      QStringLiteral(R"(^[^@\s\x00-\x1f\x7f]+@[^@\s\x00-\x1f\x7f.]+(\.[^@\s\x00-\x1f\x7f.]+)+$)"));
  return form.match(address.trimmed()).hasMatch();
}
}  // namespace kestrune
