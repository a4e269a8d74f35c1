#pragma once
// The properties dialog of a Facebook or a Twitter output; frmFacebookOutputProperties and
// frmTwitterOutputProperties give it their kind. The opener puts the output into clsOutput, calls
// Form_Load, shows the dialog modally and reads clsOutput back: the same output, edited, after OK;
// none after Cancel or the close box. The behaviour lives in SocialOutputPropertiesModel.
#include <QDialog>

#include "outputs/social/SocialOutputPropertiesModel.h"
#include "service/iKIVOutput.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kestrune {

class frmSocialOutputProperties : public QDialog {
  Q_OBJECT

 public:
  iKIVOutputPtr clsOutput;

  // Fills the controls from clsOutput.
  void Form_Load();
  // The opener's sequence, as the dialog table calls it: clsOutput = output, Form_Load, shown
  // modally; returns clsOutput.
  iKIVOutputPtr editOutput(const iKIVOutputPtr& output);

  const SocialOutputPropertiesModel& model() const { return model_; }

  // The window's handlers, public so that tests can drive them like the user does.
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdUseFormatCreator_Click();
  void optPostToWall_Click();
  void optPostPage_Click();

  QFrame* picOutputType;
  QLabel* imgOutputType;
  QLabel* lblOutputType;
  QTabWidget* tbsOptions;
  QGroupBox* fraAccountDetails;
  QLabel* lblUsernameDesc;
  QLineEdit* txtUsername;
  QRadioButton* optPostToWall = nullptr;  // Facebook only
  QRadioButton* optPostPage = nullptr;    // Facebook only
  QLineEdit* txtPageID = nullptr;         // Facebook only
  QTabWidget* tbsText;
  QGroupBox* fraSimpleText;
  QPlainTextEdit* txtSimpleText;
  QPushButton* cmdUseFormatCreator;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape: Cancel

 protected:
  frmSocialOutputProperties(const SocialDialogKind& kind, QWidget* owner);
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void applyPageRule();
  void takeFields();

  SocialOutputPropertiesModel model_;
};

}  // namespace kestrune
