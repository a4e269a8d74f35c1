#pragma once
// The remove-service dialog: the services by name, OK to remove the chosen one after a question,
// Cancel to leave everything as it is. Shown modally by the main window; its behaviour lives in
// RemoveServiceModel.
#include <QDialog>

#include "shell/RemoveServiceModel.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kestrune {

class frmRemoveService : public QDialog {
  Q_OBJECT

 public:
  explicit frmRemoveService(frmMain& main, QWidget* owner = nullptr);

  void cmdOK_Click();
  void cmdCancel_Click();

  QLabel* lblRemoveServiceDesc;
  QComboBox* comboServices;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 private:
  void Form_Load();

  RemoveServiceModel model_;
};

}  // namespace kestrune
