#pragma once
// The File/FTP output dialog: whether and where the output publishes by FTP, its proxy and
// passive-mode options, the copying of pictures, and its list of update files (added and edited
// in frmGetFileParameters). The opener puts the output in clsOutput; OK hands back a new output
// built from the dialog, Cancel and the close box none, and the output passed in is never
// changed. The behaviour lives in FileOutputPropertiesModel; the window shows it.
#include <QDialog>

#include "outputs/file/FileOutputPropertiesModel.h"
#include "service/iKIVOutput.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kestrune {

class frmFileOutputProperties : public QDialog {
  Q_OBJECT

 public:
  explicit frmFileOutputProperties(QWidget* owner = nullptr);

  // The service window's add and edit flows: shows the dialog modally for `output` and returns the
  // new output after OK, none after Cancel or the close box (or for an output of another kind).
  static iKIVOutputPtr editOutput(const iKIVOutputPtr& output, QWidget* owner);

  // Set by the opener before the dialog loads; a new output after OK, none after Cancel.
  std::shared_ptr<cFileOutput> clsOutput;

  FileOutputPropertiesModel& model() { return model_; }

  // The dialog's handlers, public so that tests can drive them as a user does.
  void Form_Load();
  void Form_Activate();
  void cmdAddFile_Click();
  void cmdRemoveFile_Click();
  void grdFiles_DblClick();
  void cmdOK_Click();
  void cmdCancel_Click();
  // Refills the grid from the working list.
  void UpdateFilesGrid();

  QLabel* lblOutputType;
  QTabWidget* tbsOptions;
  QGroupBox* fraFTPServer;
  QCheckBox* chkUseFTPServer;
  QLabel* lblFTPServerAddressDesc;
  QLineEdit* txtFTPServerAddress;
  QLabel* lbFTPlPortNumberDesc;
  QLineEdit* txtFTPPortNumber;
  QLabel* lblUsernameDesc;
  QLineEdit* txtUsername;
  QLabel* lblPasswordDesc;
  QLineEdit* txtPassword;
  QCheckBox* chkFTPPassiveMode;
  QCheckBox* chkWEBUseProxy;
  QLineEdit* txtWebProxyName;
  QLabel* lblWebProxyPort;
  QLineEdit* txtWebProxyPort;
  QGroupBox* fraFileList;
  QTableWidget* grdFiles;
  QPushButton* cmdAddFile;
  QPushButton* cmdRemoveFile;
  QGroupBox* frameMisc;
  QCheckBox* chkCopyAdditionalFiles;
  QCheckBox* chkAlwaysCopyFiles;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape and the close box: Cancel

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  void connectControls();
  void refresh();  // the model's boxes and enabling into the controls

  FileOutputPropertiesModel model_;
  bool bActivated = false;
  bool refreshing_ = false;
};

}  // namespace kestrune
