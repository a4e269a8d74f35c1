#pragma once
// The contact dialog of the support file: who the support team answers.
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
};

}  // namespace kestrune
