#pragma once
// The contact dialog of the support file: who the support team answers.
#include <QColor>
#include <QDialog>

#include "supportfile/ContactPerson.h"

class QLineEdit;

namespace kestrune {

class frmContactDetails : public QDialog {
  Q_OBJECT
 public:
  explicit frmContactDetails(QWidget* owner = nullptr);

  void setDetails(const ContactPerson& details);
  ContactPerson details() const;  // as typed, without outer blanks

  QLineEdit* txtName;
  QLineEdit* txtCompany;
  QLineEdit* txtEmail;
  QLineEdit* txtTelephone;

  // Shows the dialog over `owner` with the person's details; after OK the typed details are kept
  // in `person` and stored, and the result is true. `modal` is kept for the callers' form; a
  // valid `backColour` is the dialog's background.
  static bool EditDetails(ContactPerson& person, bool modal, const QColor& backColour, QWidget* owner = nullptr);
};

}  // namespace kestrune
