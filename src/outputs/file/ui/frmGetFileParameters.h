#pragma once
// The update-file dialog: edits one update file of a File/FTP output (source template,
// destination, web-page options, item-type rules, simple-text template). The File/FTP output
// dialog opens it for each add and edit; OK hands back a new entry in clsFileParms, Cancel and
// the close box none. The behaviour lives in GetFileParametersModel; the window shows it.
#include <QDialog>

#include "outputs/file/GetFileParametersModel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace kestrune {

class frmGetFileParameters : public QDialog {
  Q_OBJECT

 public:
  explicit frmGetFileParameters(QWidget* owner = nullptr);

  // Shows the dialog modally for `entry` (never changed) and returns the new entry after OK, none
  // after Cancel or the close box.
  static cFileParametersPtr editEntry(const cFileParametersPtr& entry, bool ftpMode, QWidget* owner);

  // Set by the opener before the dialog loads; a new entry after OK, none after Cancel.
  cFileParametersPtr clsFileParms;

  bool FTPMode() const { return model_.ftpMode; }
  void setFTPMode(bool bFTPMode);

  GetFileParametersModel& model() { return model_; }

  // The dialog's handlers, public so that tests can drive them as a user does.
  void Form_Load();
  void Form_Activate();
  void cmdBrowseSource_Click();
  void cmdBrowseDest_Click();
  void cmdUseFormatCreator_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  QTabWidget* tbsOptions;
  QGroupBox* fraFiles;
  QLineEdit* txtSourceFile;
  QPushButton* cmdBrowseSource;
  QLineEdit* txtDestination;
  QPushButton* cmdBrowseDest;
  QGroupBox* fraFileOptions;
  QCheckBox* chkMultipleUpdates;
  QLabel* lblWhenInsertTagsDesc;
  QCheckBox* chkAddNoCache;
  QCheckBox* chkAddRefreshTag;
  QLineEdit* txtRefreshSeconds;
  QCheckBox* chkUseUpdateRules;
  QGroupBox* frameUpdateCriteria;
  QLabel* lblRulesAppliedTo;
  QComboBox* comboUpdateRulesItem;
  QRadioButton* optUseWhenTrue;
  QRadioButton* optUseWhenNoItem;
  QGroupBox* frameItemCaseTrue;
  QCheckBox* chkItemIsAdvert;
  QCheckBox* chkItemIsCart;
  QCheckBox* chkItemIsJingle;
  QCheckBox* chkItemIsSong;
  QCheckBox* chkItemIsVoice;
  QCheckBox* chkItemIsUnknown;
  QCheckBox* chkItemIsNews;
  QLabel* lblSimpleText;
  QPlainTextEdit* txtSimpleText;
  QToolButton* cmdUseFormatCreator;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape and the close box: Cancel

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildPages();
  void connectControls();
  void refresh();  // the model into the controls

  GetFileParametersModel model_;
  bool bActivated = false;
  bool refreshing_ = false;
};

}  // namespace kestrune
