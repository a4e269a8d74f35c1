#pragma once
// The window in which the user writes one manual post for Twitter, Facebook or both. ShowSocial
// makes a fresh window, shows it modally and deletes it again; the behaviour lives in
// SocialMediaMessageModel.
#include <QDialog>
#include <QPlainTextEdit>

#include "outputs/social/SocialMediaMessageModel.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace kestrune {

class frmSocialMediaMessage : public QDialog {
  Q_OBJECT

 public:
  explicit frmSocialMediaMessage(QWidget* owner = nullptr);

  // Presets the window from the destinations of the last post and the message and shows it
  // modally. After OK: true, with "Twitter", "Facebook" or "TwitFace" in `SocialReferences` and
  // the message without its outer blanks in `SocialMessage`. After Cancel, Escape or the close
  // box: false, both left as they were.
  static bool ShowSocial(QString& SocialReferences, QString& SocialMessage);

  // Loading: the character sets, and no "Insert File" without the playout general interface.
  void Form_Load();
  void preset(const QString& destinations, const QString& message);
  const SocialMediaMessageModel& model() const { return model_; }

  // The window's handlers, public so that tests can drive them like the user does.
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdSocialInsertFile_Click();
  void cmdTwitterInfo_Click();

  QTabWidget* tbsDestinations;
  QPushButton* chkTwitter;  // toggle buttons: checked while pressed
  QPushButton* chkFacebook;
  QTabWidget* tbsItem;
  QPlainTextEdit* txtSocialMessage;
  QPushButton* cmdSocialInsertFile;
  QPushButton* cmdTwitterInfo;
  QLabel* lblSocialNote;
  QLabel* lblSocialCharCountDesc;
  QLabel* lblSocialCharCount;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape: Cancel

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void txtSocialMessage_Change();

  SocialMediaMessageModel model_;
  QWidget* infoShift_;  // stands in the info button's old place while "Insert File" is hidden
};

}  // namespace kestrune
