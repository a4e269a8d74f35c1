/*
 * Keeps the text line in an off-screen image: draw() repaints that image and asks for an update,
 * and paintEvent() only copies the exposed part of it to the screen.
 */
#include "displayserver/TextArea.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "displayserver/DisplayGeometry.h"

namespace kestrune::displayserver {

TextArea::TextArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("picText"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TextArea::place(const QRect& pixels) {
  setGeometry(pixels);
  // A new black image is made only when the size changes; at the same size the last text stays.
  if (image_.size() != pixels.size()) {
    image_ = QImage(pixels.size(), QImage::Format_RGB32);
    image_.fill(Qt::black);
  }
  update();
}

void TextArea::draw(const QString& text, int xTwips, int yTwips, const QFont& font) {
  image_.fill(Qt::black);
  QPainter p(&image_);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(QColor::fromRgb(kTextColour));
  // drawText() takes the baseline, so the ascent is added to make y the top of the line.
  const double ascent = QFontMetricsF(font).ascent();
  p.drawText(QPointF(double(xTwips) / kTwipsPerPixel, double(yTwips) / kTwipsPerPixel + ascent), text);
  p.end();
  update();
}

void TextArea::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.drawImage(event->rect(), image_, event->rect());
}

void TextArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) emit rightMouseDown();
}

}  // namespace kestrune::displayserver
