#pragma once
// picDABFrontEnd: shows the receiver artwork, takes the button images drawn onto it and passes
// mouse presses on in twips.
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "displayserver/ReceiverArtwork.h"

namespace kestrune::displayserver {

class ReceiverPicture : public QWidget {
  Q_OBJECT

 public:
  explicit ReceiverPicture(QWidget* parent = nullptr);
  const QImage& image() const { return image_; }
  // Draws the top left 60 by 55 pixels of a button image at `pixel`.
  void drawButton(ButtonImage which, QPoint pixel);

 signals:
  void mouseDown(Qt::MouseButton button, QPoint twips);
  void mouseUp();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage image_;
};

}  // namespace kestrune::displayserver
