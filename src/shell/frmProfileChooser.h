#pragma once
// The profile chooser: the profiles of the profile library in a list, the suggested (last)
// profile selected, OK and Cancel. OK (or a double click) answers the selected profile; Cancel
// or the close box answers none.
#include <QDialog>

#include "playout/ProfileLibrary.h"

class QListWidget;
class QPushButton;

namespace kestrune {

class frmProfileChooser : public QDialog {
  Q_OBJECT

 public:
  explicit frmProfileChooser(const ProfileOffer& offer, QWidget* owner = nullptr);

  // The profile selected now, "" for none.
  QString selectedProfile() const;
  // After the dialog has closed: the chosen profile, "" after Cancel.
  QString answer() const { return answer_; }

  QListWidget* lstProfiles() const { return lstProfiles_; }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdCancel() const { return cmdCancel_; }

  // Shows the dialog modally and returns the answer.
  static QString choose(const ProfileOffer& offer, QWidget* owner);

 private:
  QListWidget* lstProfiles_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;
  QString answer_;
};

// Makes the dialog the profile library's chooser.
void installProfileChooserDialog();

}  // namespace kestrune
