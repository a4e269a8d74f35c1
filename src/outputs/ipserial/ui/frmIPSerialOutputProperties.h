#pragma once
// The IP/serial output's properties dialog. It edits the output in clsOutput in place: after OK
// clsOutput is the same object with the new settings, after Cancel or the close box it is empty.
// The behaviour lives in IPSerialPropertiesModel; the window shows it and forwards the input.
#include <QDialog>
#include <memory>

#include "outputs/ipserial/IPSerialPropertiesModel.h"
#include "service/iKIVOutput.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kestrune {

class cIPSerialOutput;

class frmIPSerialOutputProperties : public QDialog {
  Q_OBJECT

 public:
  explicit frmIPSerialOutputProperties(QWidget* owner = nullptr);

  // The output to edit; handed back after OK, emptied by Cancel.
  std::shared_ptr<cIPSerialOutput> clsOutput;

  // Fills the lists and shows clsOutput's settings; the opener calls it before showing.
  void Form_Load();

  // The openers' sequence: edits `output` (an IP/serial output) in a modal dialog; returns it
  // after OK, none after Cancel.
  static iKIVOutputPtr EditOutput(const iKIVOutputPtr& output, QWidget* owner);

  const IPSerialPropertiesModel& model() const { return model_; }

  // The window's handlers, public so that tests can drive them like the user does.
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdUseFormatCreator_Click();
  void cmdEditAlternateStrings_Click();

  QFrame* picOutputType;
  QLabel* imgOutputType;
  QLabel* lblOutputType;
  QTabWidget* tbsOptions;
  QGroupBox* fraSerialDetails;
  QLabel* lblCommPortDesc;
  QComboBox* comboCOMMControl;
  QLabel* lblSettingsDesc;
  QLineEdit* txtSettings;
  QLabel* lblHandshakingDesc;
  QComboBox* comboHandshaking;
  QCheckBox* chkCloseAfterSend;
  QCheckBox* chkUseSlowSend;
  QCheckBox* chkMaxLength;
  QLineEdit* txtMaxLength;
  QTabWidget* tbsText;
  QGroupBox* fraSimpleText;
  QPlainTextEdit* txtSimpleText;
  QToolButton* cmdUseFormatCreator;
  QGroupBox* fraAlternateStrings;
  QListWidget* listAlternateStrings;
  QToolButton* cmdEditAlternateStrings;
  QCheckBox* chkAltStringsWhenNoScriptCommand;
  QGroupBox* fraAppendChars;
  QLineEdit* txtAppendChars;
  QGroupBox* fraTravelInformation;
  QLabel* lblTravelFlagActivateDesc;
  QLineEdit* txtTravelFlagActivate;
  QLabel* lblTravelFlagDeactivate;
  QLineEdit* txtTravelFlagDeactivate;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape and the close box: Cancel

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void refresh();
  void collect();  // the boxes' current texts into the model

  IPSerialPropertiesModel model_;
  bool refreshing_ = false;
};

}  // namespace kestrune
