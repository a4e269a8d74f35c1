/*
 * Keeps the receiver front in image_ and shows it. Button images are painted into that image, and
 * a paint event merely copies the exposed part, so a button's state survives any repaint.
 */
#include "displayserver/ReceiverPicture.h"

#include <QMouseEvent>
#include <QPainter>

#include "displayserver/DisplayGeometry.h"

namespace kestrune::displayserver {

ReceiverPicture::ReceiverPicture(QWidget* parent) : QWidget(parent), image_(ReceiverArtwork::receiver()) {
  setObjectName(QStringLiteral("picDABFrontEnd"));
  setFixedSize(image_.size());
  // Qt may skip erasing the background, because paintEvent covers the whole exposed rectangle with
  // opaque pixels.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReceiverPicture::drawButton(ButtonImage which, QPoint pixel) {
  // Built once, on the first call. The order must match the ButtonImage enumerators, which serve
  // as index.
  static const QImage images[] = {
      ReceiverArtwork::button(ButtonImage::LeftDown), ReceiverArtwork::button(ButtonImage::LeftUp),
      ReceiverArtwork::button(ButtonImage::RightDown), ReceiverArtwork::button(ButtonImage::RightUp)};
  QPainter p(&image_);
  p.drawImage(pixel, images[int(which)], QRect(QPoint(0, 0), kButtonImagePixels));
  p.end();
  update(QRect(pixel, kButtonImagePixels));
}

void ReceiverPicture::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.drawImage(event->rect(), image_, event->rect());
}

void ReceiverPicture::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit mouseDown(event->button(), QPoint(toTwips(at.x()), toTwips(at.y())));
}

void ReceiverPicture::mouseReleaseEvent(QMouseEvent*) { emit mouseUp(); }

}  // namespace kestrune::displayserver
