/*
 * Paints the receiver front, the button images and the window icon with QPainter, each call into a
 * new QImage that the caller gets by value. The helpers share one painter and run back to front,
 * so a later one covers an earlier one and inherits the pen, font and brush it left. Positions of
 * the text area and the buttons come from the shared geometry, the first in twips and converted to
 * pixels; the remaining decoration sits at fixed pixel places. The front gets its released caps
 * from the same button images that are later drawn over them, so both match.
 */
#include "displayserver/ReceiverArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "displayserver/DisplayGeometry.h"

namespace kestrune::displayserver {

namespace {

// Used for the wells on the front and for the background of the button images, so that the corners
// outside a rounded cap blend into the well.
const QColor kWellColour(0x0e, 0x0f, 0x11);

// The size is in pixels, not points, so the lettering fits the fixed picture whatever the screen's
// resolution. The spacing is a percentage: 100 leaves it unchanged, 140 widens it by 40 percent.
QFont labelFont(int pixelSize, bool bold, double letterSpacing = 100.0) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  f.setLetterSpacing(QFont::PercentageSpacing, letterSpacing);
  return f;
}

// The path is inset by 1 pixel because the 2 pixel pen is centred on it and would otherwise be cut
// off at the image edge. The outline relies on the painter having no brush yet, as drawPath would
// fill the body with it.
void drawBody(QPainter& p, const QRectF& r) {
  QPainterPath body;
  body.addRoundedRect(r.adjusted(1, 1, -1, -1), 26, 26);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0.0, QColor(0x5a, 0x5f, 0x66));
  g.setColorAt(0.08, QColor(0x3a, 0x3e, 0x44));
  g.setColorAt(0.55, QColor(0x26, 0x29, 0x2e));
  g.setColorAt(1.0, QColor(0x15, 0x17, 0x1a));
  p.fillPath(body, g);
  p.setPen(QPen(QColor(0x7c, 0x82, 0x8a), 2));
  p.drawPath(body);
  // A thin chrome strip along the top edge.
  QLinearGradient chrome(0, 8, 0, 14);
  chrome.setColorAt(0, QColor(0xd0, 0xd4, 0xd9));
  chrome.setColorAt(1, QColor(0x6e, 0x73, 0x79));
  // Starting 30 pixels in at both ends keeps the strip clear of the corners, whose radius is 26.
  p.fillRect(QRectF(30, 9, r.width() - 60, 4), chrome);
}

void drawDisplayBezel(QPainter& p) {
  const QRectF area(toPixels(kFullTextArea.left()), toPixels(kFullTextArea.top()), toPixels(kFullTextArea.width()),
                    toPixels(kFullTextArea.height()));
  // The frame is derived from the text area, 12 pixels wider on each side, so it follows when that
  // area moves.
  const QRectF bezel = area.adjusted(-12, -12, 12, 12);
  QPainterPath outer;
  outer.addRoundedRect(bezel, 10, 10);
  QLinearGradient g(bezel.topLeft(), bezel.bottomLeft());
  g.setColorAt(0, QColor(0x0b, 0x0c, 0x0e));
  g.setColorAt(1, QColor(0x30, 0x34, 0x39));
  p.fillPath(outer, g);
  p.setPen(QPen(QColor(0x8a, 0x90, 0x98), 1.5));
  p.drawPath(outer);
  // The glass itself; the text area lies over it.
  p.fillRect(area.adjusted(-3, -3, 3, 3), QColor(0x02, 0x10, 0x04));
  // The black covers the area exactly and leaves a 3 pixel rim of the dark green around it.
  p.fillRect(area, Qt::black);
}

void drawBranding(QPainter& p) {
  p.setPen(QColor(0xb8, 0xbd, 0xc4));
  p.setFont(labelFont(13, false, 140));
  p.drawText(QRectF(48, 26, 300, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KESTRUNE"));
  QLinearGradient silver(0, 48, 0, 92);
  silver.setColorAt(0, QColor(0xf2, 0xf4, 0xf6));
  silver.setColorAt(1, QColor(0x9a, 0xa0, 0xa8));
  // A pen with a gradient brush shades the letters from top to bottom. The gradient uses picture
  // coordinates, so it must move with the text rectangle below.
  p.setPen(QPen(QBrush(silver), 1));
  p.setFont(labelFont(40, true, 108));
  p.drawText(QRectF(46, 44, 360, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MUXGATE"));

  // A DAB+ badge at the right of the name.
  const QRectF badge(430, 50, 130, 40);
  QPainterPath b;
  b.addRoundedRect(badge, 8, 8);
  p.setPen(QPen(QColor(0xd8, 0xdc, 0xe0), 2));
  // drawPath also fills with the current brush; the badge is to be an outline only, with the body
  // showing through.
  p.setBrush(Qt::NoBrush);
  p.drawPath(b);
  p.setPen(QColor(0xe8, 0xea, 0xee));
  p.setFont(labelFont(24, true));
  p.drawText(badge, Qt::AlignCenter, QStringLiteral("DAB+"));
  p.setPen(QColor(0x8c, 0x92, 0x9a));
  p.setFont(labelFont(10, false, 130));
  p.drawText(QRectF(430, 94, 130, 14), Qt::AlignCenter, QStringLiteral("DIGITAL RADIO"));
}

// Leaves no pen and the last hole's gradient as brush. A helper that runs afterwards must set its
// own pen for text and clear the brush before outlining a path.
void drawSpeaker(QPainter& p) {
  const QRectF grille(598, 28, 176, 112);
  QPainterPath frame;
  frame.addRoundedRect(grille.adjusted(-6, -6, 6, 6), 10, 10);
  p.fillPath(frame, QColor(0x1b, 0x1d, 0x21));
  p.setPen(QPen(QColor(0x55, 0x5a, 0x61), 1));
  p.drawPath(frame);
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 13; ++col) {
      // Odd rows shift by half the column step of 13, which staggers the holes: the first hole is
      // at x 605 in row 0 and at 611.5 in row 1.
      const double x = grille.left() + 7 + col * 13.0 + (row % 2 ? 6.5 : 0.0);
      const double y = grille.top() + 7 + row * 13.5;
      if (x > grille.right() - 4) continue;
      // Gradient coordinates are absolute, so each hole needs its own gradient around its own
      // centre.
      QRadialGradient hole(QPointF(x, y), 4.2);
      hole.setColorAt(0, QColor(0x02, 0x02, 0x03));
      hole.setColorAt(1, QColor(0x3a, 0x3e, 0x44));
      p.setBrush(hole);
      p.drawEllipse(QPointF(x, y), 4.2, 4.2);
    }
  }
}

void drawButtonWells(QPainter& p) {
  for (const QPoint& at : {kLeftButtonPixel, kRightButtonPixel}) {
    // The well reaches 4 pixels beyond the button on every side, so a 60 by 55 button sits in a
    // well of 68 by 63.
    const QRectF well(at.x() - 4, at.y() - 4, kButtonImagePixels.width() + 8, kButtonImagePixels.height() + 8);
    QPainterPath path;
    path.addRoundedRect(well, 12, 12);
    p.fillPath(path, kWellColour);
  }
  p.setPen(QColor(0x9c, 0xa2, 0xaa));
  p.setFont(labelFont(11, true, 120));
  p.drawText(QRectF(kLeftButtonPixel.x(), 228, kButtonImagePixels.width(), 16), Qt::AlignCenter,
             QStringLiteral("PREV"));
  p.drawText(QRectF(kRightButtonPixel.x(), 228, kButtonImagePixels.width(), 16), Qt::AlignCenter,
             QStringLiteral("NEXT"));
  p.setFont(labelFont(10, false, 140));
  p.setPen(QColor(0x70, 0x76, 0x7e));
  // The rectangle runs from the left edge of the left button to the right edge of the right one,
  // 60 being a button's width, which centres the word over the pair.
  p.drawText(QRectF(kLeftButtonPixel.x(), 146, kRightButtonPixel.x() + 60 - kLeftButtonPixel.x(), 14), Qt::AlignCenter,
             QStringLiteral("SERVICE"));
}

void drawPowerLed(QPainter& p) {
  const QPointF c(772, 252);
  QRadialGradient glow(c, 9);
  glow.setColorAt(0, QColor(0x9d, 0xff, 0x9d));
  glow.setColorAt(0.4, QColor(0x1e, 0xc8, 0x3c));
  // The same green with alpha 0, so the light fades into the body without a visible edge.
  glow.setColorAt(1, QColor(0x1e, 0xc8, 0x3c, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(c, 9, 9);
}

// Only the centre of `face` matters. The tip lies 11 pixels from it and the base 6.6 on the other
// side, which keeps the triangle's centre of gravity within a pixel of the middle.
void drawArrow(QPainter& p, const QRectF& face, bool pointsLeft, const QColor& colour) {
  const QPointF c = face.center();
  const double w = 11, h = 13;
  QPainterPath tri;
  if (pointsLeft) {
    tri.moveTo(c.x() - w, c.y());
    tri.lineTo(c.x() + w * 0.6, c.y() - h);
    tri.lineTo(c.x() + w * 0.6, c.y() + h);
  } else {
    tri.moveTo(c.x() + w, c.y());
    tri.lineTo(c.x() - w * 0.6, c.y() - h);
    tri.lineTo(c.x() - w * 0.6, c.y() + h);
  }
  tri.closeSubpath();
  p.fillPath(tri, colour);
}

}  // namespace

QImage ReceiverArtwork::receiver() {
  QImage image(toPixels(kReceiverWidth), toPixels(kReceiverHeight), QImage::Format_RGB32);
  // A new QImage has undefined contents; this colour also stays visible in the corners outside the
  // rounded body.
  image.fill(QColor(0x10, 0x11, 0x13));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  drawBody(p, QRectF(image.rect()));
  drawBranding(p);
  drawDisplayBezel(p);
  drawSpeaker(p);
  drawButtonWells(p);
  drawPowerLed(p);
  // The wells must be there already. The source rectangle copies just the drawn part of the button
  // image, not its transparent margin.
  p.drawImage(kLeftButtonPixel, button(ButtonImage::LeftUp), QRect(QPoint(0, 0), kButtonImagePixels));
  p.drawImage(kRightButtonPixel, button(ButtonImage::RightUp), QRect(QPoint(0, 0), kButtonImagePixels));
  return image;
}

QImage ReceiverArtwork::button(ButtonImage which) {
  const bool pressed = which == ButtonImage::LeftDown || which == ButtonImage::RightDown;
  const bool left = which == ButtonImage::LeftDown || which == ButtonImage::LeftUp;
  // The picture is 64 by 59 pixels (960 by 885 twips at 15 to the pixel), larger than the 60 by 55
  // that are drawn; the rest stays transparent.
  QImage image(toPixels(kButtonPictureTwips.width()), toPixels(kButtonPictureTwips.height()),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // The drawn part is opaque (the well behind the cap included), so that drawing one image over
  // another replaces it completely.
  p.fillRect(QRect(QPoint(0, 0), kButtonImagePixels), kWellColour);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel offset puts the 1 pixel outline on pixel centres, so it stays sharp and ends
  // exactly at the edge of the drawn part.
  const QRectF cap(0.5, 0.5, kButtonImagePixels.width() - 1, kButtonImagePixels.height() - 1);
  QPainterPath shape;
  shape.addRoundedRect(cap, 10, 10);
  QLinearGradient g(cap.topLeft(), cap.bottomLeft());
  // The pressed cap is darker at the top than at the bottom, the reverse of the released one,
  // which makes it look sunk in.
  if (pressed) {
    g.setColorAt(0, QColor(0x3e, 0x43, 0x49));
    g.setColorAt(1, QColor(0x63, 0x69, 0x71));
  } else {
    g.setColorAt(0, QColor(0xe3, 0xe6, 0xea));
    g.setColorAt(0.5, QColor(0xa9, 0xae, 0xb5));
    g.setColorAt(1, QColor(0x73, 0x79, 0x81));
  }
  p.fillPath(shape, g);
  p.setPen(QPen(pressed ? QColor(0x1c, 0x1e, 0x22) : QColor(0xf6, 0xf7, 0xf9), 1));
  p.drawPath(shape);
  QRectF face = cap.adjusted(6, 6, -6, -6);
  // Moves the arrow with the cap: its centre goes from (30, 27.5) to (31, 29.5).
  if (pressed) face.translate(1, 2);
  drawArrow(p, face, left, pressed ? QColor(0x2b, 0xe0, 0x4a) : QColor(0x26, 0x29, 0x2e));
  return image;
}

QImage ReceiverArtwork::icon() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath body;
  body.addRoundedRect(QRectF(1, 5, 30, 22), 5, 5);
  p.fillPath(body, QColor(0x3a, 0x3e, 0x44));
  p.fillRect(QRectF(4, 9, 17, 14), Qt::black);
  // The line stands for a line of text, in the colour constant shared with the display.
  p.setPen(QPen(QColor::fromRgb(kTextColour), 2));
  p.drawLine(QPointF(6, 16), QPointF(19, 16));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xc8, 0xcc, 0xd2));
  p.drawEllipse(QPointF(26, 12), 2.5, 2.5);
  p.drawEllipse(QPointF(26, 20), 2.5, 2.5);
  return image;
}

}  // namespace kestrune::displayserver
