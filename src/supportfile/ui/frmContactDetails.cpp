/*
 * Builds the contact dialog in code and runs it for a caller's ContactPerson. EditDetails copies
 * the person into the boxes, waits for the dialog to close and, only after OK, copies the trimmed
 * texts back and saves them. No box is checked here, so OK also accepts empty fields.
 */
#include "supportfile/ui/frmContactDetails.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"

namespace kestrune {

frmContactDetails::frmContactDetails(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmContactDetails"));
  setWindowTitle(QStringLiteral("Personal Details"));
  auto* note = new QLabel(
      QStringLiteral("Kestrune Technical Support use these details to reply to you about your Support File."), this);
  note->setWordWrap(true);

  // The parent owns each box, so the public pointers stay valid as long as the dialog does. The
  // length limit also cuts texts set by setDetails: a name of 120 characters shows its first 100.
  auto line = [this](const char* name, int maxLength) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    box->setMinimumWidth(twipsToPixelsX(this, 4200));
    ControlTools::SelectAllOnFocus(box);
    return box;
  };
  txtName = line("txtName", 100);
  txtCompany = line("txtCompany", 100);
  txtEmail = line("txtEmail", 254);
  txtTelephone = line("txtTelephone", 50);

  auto* form = new QFormLayout;
  // The ampersand makes a shortcut that moves the focus to the row's box.
  form->addRow(QStringLiteral("&Name:"), txtName);
  form->addRow(QStringLiteral("&Company:"), txtCompany);
  form->addRow(QStringLiteral("&E-mail address:"), txtEmail);
  form->addRow(QStringLiteral("&Telephone:"), txtTelephone);

  const OkCancelButtons buttons = makeOkCancelButtons(this);
  connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(form);
  layout->addLayout(buttons.row);
}

void frmContactDetails::setDetails(const ContactPerson& details) {
  txtName->setText(details.name);
  txtCompany->setText(details.company);
  txtEmail->setText(details.emailAddress);
  txtTelephone->setText(details.telephone);
}

ContactPerson frmContactDetails::details() const {
  ContactPerson d;
  d.name = txtName->text().trimmed();
  d.company = txtCompany->text().trimmed();
  d.emailAddress = txtEmail->text().trimmed();
  d.telephone = txtTelephone->text().trimmed();
  return d;
}

bool frmContactDetails::EditDetails(ContactPerson& person, bool, const QColor& backColour, QWidget* owner) {
  frmContactDetails dialog(owner);
  dialog.setDetails(person);
  // An invalid colour leaves the inherited palette alone.
  if (backColour.isValid()) {
    QPalette p = dialog.palette();
    p.setColor(QPalette::Window, backColour);
    dialog.setPalette(p);
  }
  execModal(dialog);
  // Cancel and closing the window both end here, with `person` untouched and nothing saved.
  if (dialog.result() != QDialog::Accepted) return false;
  person = dialog.details();
  person.save();
  return true;
}

}  // namespace kestrune
