#pragma once
// The about box: the product name, version and build date, the copyright, a legal warning and
// the maker's support contacts. The links open in the desktop's mail program and browser, the
// system-information button starts the tool the registry names, and a click on the logo plays
// the program's sound. What it shows and looks up lives in AboutBoxModel.
#include <QDialog>

#include "shell/AboutBoxModel.h"

class QLabel;
class QToolButton;

namespace kestrune {

class AboutSound;

class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(QWidget* owner = nullptr);
  ~frmAbout() override;

  AboutBoxModel& model() { return model_; }
  AboutSound& sound() { return *sound_; }

  // The handlers, public so that tests drive them as the user does.
  void cmdOK_Click();
  void cmdSysInfo_Click();
  void lblSupportEmail_Click();
  void lblSupportWeb_Click();
  void picLogo_Click();

  QLabel* picLogo;
  QLabel* lblProductNameDesc;
  QLabel* lblVersion;
  QLabel* lblCopyright;
  QLabel* lblDisclaimer;
  QLabel* lblSupportDesc;
  QLabel* lblSupportWeb;
  QLabel* lblSupportEmailDesc;
  QLabel* lblSupportEmail;
  QToolButton* cmdSysInfo;
  QToolButton* cmdOK;

 public slots:
  // Whatever closes the box stops the sound.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Load();
  void openLink(const QUrl& url);

  AboutBoxModel model_;
  AboutSound* sound_;
};

}  // namespace kestrune
