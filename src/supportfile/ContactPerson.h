#pragma once
// The person the support team answers: name, company, e-mail address and telephone, kept for the
// user under HKEY_CURRENT_USER "Software\Kestrune\Support File\Contact" (so they never go into
// the machine settings that a support file exports). The dialog that edits them is
// frmContactDetails::EditDetails (supportfile/ui).
#include <QString>

namespace kestrune {

class ContactPerson {
 public:
  QString name;
  QString company;
  QString emailAddress;
  QString telephone;

  static QString registryKey();  // "Software\Kestrune\Support File\Contact"
  void load();
  bool save() const;

  // Enough to send a support file: a name and an e-mail address.
  bool isComplete() const;
  // An address of the form local@domain.tld, without blanks or control characters.
  static bool isValidEmailAddress(const QString& address);
};

}  // namespace kestrune
