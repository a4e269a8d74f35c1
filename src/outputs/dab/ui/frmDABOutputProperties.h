#pragma once
// The DAB output's properties dialog, for adding and editing. The opener calls DisplayOutput with
// the output, shows the dialog modally and reads GetOutput after it has hidden itself: a new
// output built from the fields after OK (carrying the listening settings of the output shown,
// which the dialog does not show), none after Cancel or the close box. What the fields mean and
// what OK makes of them lives in DABOutputPropertiesModel; the window shows and forwards.
#include <QDialog>
#include <memory>

#include "outputs/dab/DABOutputPropertiesModel.h"
#include "service/iKIVOutput.h"

class QCheckBox;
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

class cDABOutput;

class frmDABOutputProperties : public QDialog {
  Q_OBJECT

 public:
  explicit frmDABOutputProperties(QWidget* owner = nullptr);
  ~frmDABOutputProperties() override;

  // Keeps the output as the result and shows its settings; with no output nothing more happens.
  void DisplayOutput(std::shared_ptr<cDABOutput> output);
  std::shared_ptr<cDABOutput> GetOutput() const { return result_; }

  // The fields as they stand, and showing a set of fields.
  DABOutputFields fields() const;
  void showFields(const DABOutputFields& fields);

  // The window's handlers, public so that tests can drive them as the user does.
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdUseFormatCreator_Click();
  void cmdEditAlternateStrings_Click();
  void chkMaxLength_Click();

  // The kind's dialog as the service window opens it: shows `output` (a DAB output) modally and
  // returns the new output after OK, none after Cancel.
  static iKIVOutputPtr EditOutput(const iKIVOutputPtr& output, QWidget* owner);

  QFrame* picOutputType;
  QLabel* imgOutputType;
  QLabel* lblOutputType;
  QTabWidget* tbsText;
  QGroupBox* fraSimpleText;
  QPlainTextEdit* txtSimpleText;
  QToolButton* cmdUseFormatCreator;
  QGroupBox* fraAlternateStrings;
  QListWidget* listAlternateStrings;
  QToolButton* cmdEditAlternateStrings;
  QCheckBox* chkAltStringsWhenNoScriptCommand;
  QTabWidget* tbsOptions;
  QGroupBox* frameServerDetails;
  QLabel* lblServerName;
  QLineEdit* txtServerName;
  QLabel* lblServerPort;
  QLineEdit* txtServerPort;
  QLabel* lblServiceName;
  QLineEdit* txtServiceName;
  QLabel* lblServicePassword;
  QLineEdit* txtServicePassword;
  QCheckBox* chkMaxLength;
  QLineEdit* txtMaxLength;
  QGroupBox* fraAppendChars;
  QLineEdit* txtAppendChars;
  QGroupBox* fraOtherOptions;
  QLabel* lblPollSeconds;
  QLineEdit* txtPollSeconds;
  QLabel* lblPollSecondsDesc;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape and the close box: Cancel

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildServerPage(QWidget* page);
  void buildInformationPage(QWidget* page);
  void showAlternateStrings(const QStringList& entries);

  std::shared_ptr<cDABOutput> result_;
};

}  // namespace kestrune
