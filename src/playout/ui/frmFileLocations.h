#pragma once
// The playout system's file-locations dialog: the folder of each folder number, editable, with
// OK and Cancel. The behaviour lives in FileLocationsModel.
#include <QDialog>
#include <vector>

#include "playout/FileLocationsModel.h"

class QLineEdit;
class QPushButton;

namespace kestrune {

class frmFileLocations : public QDialog {
  Q_OBJECT

 public:
  explicit frmFileLocations(QWidget* owner = nullptr);

  FileLocationsModel& model() { return model_; }
  const std::vector<QLineEdit*>& folderBoxes() const { return boxes_; }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdCancel() const { return cmdCancel_; }

  // Shows the dialog modally; true when OK stored a changed folder.
  static bool showLocations(QWidget* owner, bool floating);

 private:
  FileLocationsModel model_;
  std::vector<QLineEdit*> boxes_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;
  bool stored_ = false;
};

// Puts the dialog in force as the general interface's file-locations window
// (PlayoutGeneralInterface::ShowFileLocations).
void installFileLocationsDialog();

}  // namespace kestrune
