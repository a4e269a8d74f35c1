#pragma once
// The waiting-to-exit window: a small borderless note, above all other windows, telling the user
// that the program closes as soon as its services have finished updating their outputs. The main
// window sets its two lines, shows it and centres it on itself; the window takes no input and
// stays until the main window's unload closes it.
#include <QDialog>

class QLabel;

namespace kestrune {

class StatusForm : public QDialog {
  Q_OBJECT

 public:
  // Client area as designed, in twips.
  static constexpr int kWidthTwips = 4095;
  static constexpr int kHeightTwips = 795;

  // Loads the window: centred on the screen and above all other windows, its lines empty.
  explicit StatusForm(QWidget* owner = nullptr);

  QLabel* FirstLine;
  QLabel* SecondLine;

  // Shows the window without waiting and moves it to the centre of `owner` (the screen's centre
  // without one).
  void showCentredOn(QWidget* owner);

 protected:
  // It takes no input: Escape does not close it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Form_Load();
};

}  // namespace kestrune
