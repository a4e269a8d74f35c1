#pragma once
// A progress window for packing files: two bars (the current file and the whole job) and a
// Cancel button that the packer polls. It stays above all other windows while loaded.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrune {

class frmZipStatus : public QDialog {
  Q_OBJECT

 public:
  explicit frmZipStatus(QWidget* owner = nullptr);

  // Set by Cancel; false again once the window has unloaded.
  bool CancelOption = false;
  // Values outside 0 to 100 are brought into it.
  void setMinorProgress(qint16 value);
  void setMajorProgress(qint16 value);

  QLabel* lblMinor;
  QLabel* lblMajor;
  QProgressBar* prgMinor;
  QProgressBar* prgMajor;
  QPushButton* cmdCancel;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace kestrune
