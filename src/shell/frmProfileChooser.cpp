/*
 * Lets the user pick one profile name from a list and returns it, or an empty string when none was
 * picked. choose() keeps the dialog on the stack, runs it modally and reads the answer once it has
 * closed. The OK button follows the list's selection, and the answer is stored just before
 * accepting and wiped on rejecting.
 */
#include "shell/frmProfileChooser.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ProgramIdentity.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"

namespace kestrune {

frmProfileChooser::frmProfileChooser(const ProfileOffer& offer, QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmProfileChooser"));
  setWindowTitle(ProgramIdentity::current().title + QStringLiteral(" - Choose Profile"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(QStringLiteral("Choose the profile to use:"));
  layout->addWidget(prompt);
  lstProfiles_ = new QListWidget;
  lstProfiles_->setObjectName(QStringLiteral("lstProfiles"));
  lstProfiles_->addItems(offer.profiles);
  lstProfiles_->setMinimumSize(260, 120);
  prompt->setBuddy(lstProfiles_);
  layout->addWidget(lstProfiles_);
  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK_ = buttons.ok;
  cmdCancel_ = buttons.cancel;
  layout->addLayout(buttons.row);

  // With three profiles only 0 to 2 select a row; -1 or 3 leaves the list without a selection.
  if (offer.selected >= 0 && offer.selected < lstProfiles_->count()) {
    lstProfiles_->setCurrentRow(offer.selected);
  }
  // Done by hand because the selection signal is connected further down and misses the initial
  // choice.
  cmdOK_->setEnabled(!selectedProfile().isEmpty());
  lstProfiles_->setFocus();

  connect(lstProfiles_, &QListWidget::itemSelectionChanged, this,
          [this] { cmdOK_->setEnabled(!selectedProfile().isEmpty()); });
  // Goes through the button so that a double click follows the same path as OK; click() on a
  // disabled button does nothing.
  connect(lstProfiles_, &QListWidget::itemDoubleClicked, this, [this] { cmdOK_->click(); });
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    answer_ = selectedProfile();
    if (!answer_.isEmpty()) accept();
  });
  connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Covers Cancel, Escape and the close box alike.
  connect(this, &QDialog::rejected, this, [this] { answer_.clear(); });
}

QString frmProfileChooser::selectedProfile() const {
  const QList<QListWidgetItem*> selected = lstProfiles_->selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->text();
}

QString frmProfileChooser::choose(const ProfileOffer& offer, QWidget* owner) {
  frmProfileChooser dialog(offer, owner);
  execModal(dialog);
  return dialog.answer();
}

void installProfileChooserDialog() { ProfileLibrary::setChooser(&frmProfileChooser::choose); }

}  // namespace kestrune
