#pragma once
// The splash window shown while the program starts: the logo with the product acronym faded in
// over it, the version, company, copyright and platform texts, a status line naming the current
// start-up step and a row of progress icons with captions. Start-up drives it; it takes no input.
// Where things stand lives in SplashModel; the window shows it.
#include <QPointer>
#include <QWidget>
#include <vector>

#include "shell/SplashModel.h"

class QLabel;

namespace kestrune {

class frmSplash : public QWidget {
  Q_OBJECT

 public:
  // The program's splash window: loaded on first use, until unload().
  static frmSplash* load();
  static frmSplash* loaded();  // none while not loaded
  static void unload();

  // Chooses the logo file and builds the static texts with no icons (the window's initialisation
  // and load).
  explicit frmSplash(QWidget* parent = nullptr);
  ~frmSplash() override;

  QString LogoFilename;  // the logo picture file; empty when none was found

  // The status line shows the action at once, even while start-up keeps the event loop busy.
  void SetCurrentAction(const QString& action);
  int NumberIcons() const { return model_.NumberIcons(); }
  void setNumberIcons(int count);
  // Gives icon `index` (1 up to NumberIcons) the picture of that key and the caption; any other
  // index does nothing; an unknown key leaves the picture as it was.
  void SetIconInfo(int index, const QString& iconReference, const QString& iconDescription);
  int LastIconChangedIndex() const { return model_.LastIconChangedIndex(); }
  void setLastIconChangedIndex(int index) { model_.setLastIconChangedIndex(index); }
  // True keeps the window above all others; false only brings it to the front.
  bool Floating() const { return floating_; }
  void setFloating(bool floating);

  // Shows the window without owner and without waiting, centred on the screen; its first
  // activation fades the acronym in.
  void showModeless();
  bool faded() const { return faded_; }

  const SplashModel& model() const { return model_; }
  QLabel* imgLogo() const { return imgLogo_; }
  QLabel* lblProductName() const { return lblProductName_; }
  QLabel* lblVersion() const { return lblVersion_; }
  QLabel* lblCompany() const { return lblCompany_; }
  QLabel* lblCopyright() const { return lblCopyright_; }
  QLabel* lblPlatform() const { return lblPlatform_; }
  QLabel* lblPlatformSP() const { return lblPlatformSP_; }
  QLabel* lblStatus() const { return lblStatus_; }
  QWidget* picCompany() const { return picCompany_; }
  QLabel* imgIcon(int number) const;             // none for an icon not created
  QLabel* lblIconDescription(int number) const;  // none for an icon not created
  // The text colour of the acronym (0x00BBGGRR).
  quint32 productNameColour() const;
  // The picture of a key, as the icons show it (a null pixmap for an unknown key).
  static QPixmap iconPicture(const QString& key);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Form_Load();
  void Form_Activate();
  void Form_Unload();
  void FadeInProductName();
  void setProductNameColour(quint32 colour);
  void applyIcons();
  QRect px(const QRect& twips) const;
  int pxX(int twips) const;
  int pxY(int twips) const;
  int twipsX(int pixels) const;
  int twipsY(int pixels) const;

  SplashModel model_;
  bool floating_ = false;
  bool faded_ = false;
  QWidget* picCompany_;
  QLabel* lblCompany_;
  QLabel* Image2_;
  QLabel* imgLogo_;
  QLabel* lblProductName_;
  QLabel* lblVersion_;
  QLabel* lblCopyright_;
  QLabel* lblPlatform_;
  QLabel* lblPlatformSP_;
  QLabel* lblStatus_;
  std::vector<QLabel*> imgIcon_;
  std::vector<QLabel*> lblIconDescription_;
};

}  // namespace kestrune
