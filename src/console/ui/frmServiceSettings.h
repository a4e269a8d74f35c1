#pragma once
// The service settings dialog: the service's name, picture and log folders and travel flag; where
// it gets its information (the controller on one of 20 control ports, or a polled text file with a
// preview of its items) and how it processes it; the periodic updates of five output kinds, the
// versions kept on servers and three update triggers; where its Facebook posts go.
//
// The dialog works on the service's registry key, not on the service object: DisplayServiceNumber
// reads the key into the controls and OK checks them and writes them back; the service window then
// reopens its service. It is shown without being modal; OK, Cancel and the close box only hide it
// and the opener deletes it. OK sets the main window's ServicePropertiesChanged, Cancel clears it,
// the close box leaves it. The rules live in ServiceSettingsModel; the window shows them.
#include <QDialog>
#include <array>

#include "console/ServiceSettingsModel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

namespace kestrune {

class uListSettings;

class frmServiceSettings : public QDialog {
  Q_OBJECT

 public:
  explicit frmServiceSettings(QWidget* owner = nullptr);

  // Keeps the number for OK and, unless it is 0, shows that service's values.
  void DisplayServiceNumber(qint16 serviceNumber);
  qint16 serviceNumber() const { return serviceNumber_; }

  // The controls' values as the model sees them, and showing a model's values.
  ServiceSettingsModel fields() const;
  void showFields(const ServiceSettingsModel& m);

  // The handlers, public so that tests drive them as a user does.
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdGenericTextFileBrowse_Click();
  void chkTravelFlagActivate_Click();
  void chkPeriodic_Click(int kind);
  void optFacebook_Click();
  void comboInformationSource_Click();
  void txtGenericTextFile_Change();

  QTabWidget* tbsOptions;
  // "General"
  QLineEdit* txtServiceName;
  QLineEdit* txtNoPictureFilename;
  QLineEdit* txtLoggingPath;
  QCheckBox* chkTravelFlagActivate;
  QLineEdit* txtTravelFlagActivate;
  QLabel* lblTravelFlagDeactivateDesc;
  QLineEdit* txtTravelFlagDeactivateTimeout;
  QLabel* lblTravelFlagDeactivateSecsDesc;
  // "Source Settings"
  QComboBox* comboInformationSource;
  QStackedWidget* sourcePanels;
  QWidget* picOlvaneInformation;
  QComboBox* comboControlPort;
  QWidget* picGenericTextInformation;
  QLineEdit* txtGenericTextFile;
  QPushButton* cmdGenericTextFileBrowse;
  QPlainTextEdit* txtGenericTextFileInfo;
  uListSettings* ctlSourceOptions;
  // "Updates"
  QLineEdit* txtUpdateDisplay;
  std::array<QCheckBox*, ServiceSettingsModel::kPeriodicKinds> chkPeriodic{};  // by PeriodicKind
  std::array<QLineEdit*, ServiceSettingsModel::kPeriodicKinds> txtPeriodic{};
  QLineEdit* txtNumberUpdates;
  QCheckBox* chkProcessShowUpdates;
  QCheckBox* chkProcessPresenterUpdates;
  QCheckBox* chkUpdateOnTimingChange;
  // "Social Posts"
  QRadioButton* optPostToWall;
  QRadioButton* optPostPage;
  QLineEdit* txtFacebookPageID;

  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape: Cancel

 protected:
  // The close box hides the dialog without an answer.
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  QWidget* buildGeneralPage();
  QWidget* buildSourcePage();
  QWidget* buildUpdatesPage();
  QWidget* buildSocialPage();
  void Form_Load();
  void selectSource(qint32 code);

  qint16 serviceNumber_ = 0;
};

// Makes frmServiceSettings the dialog that the service windows open for their settings.
void installServiceSettingsDialog();

}  // namespace kestrune
