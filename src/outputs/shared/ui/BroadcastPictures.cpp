#include "outputs/shared/ui/BroadcastPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace kestrune::broadcastpictures {

namespace {

QPixmap blank(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A pen lying from the upper right down to the lower left, within a box of side s at (x, y).
void drawPen(QPainter& p, qreal x, qreal y, qreal s) {
  p.save();
  p.translate(x + s * 0.5, y + s * 0.5);
  p.rotate(45);
  const qreal w = s * 0.18, l = s * 0.95;
  p.setPen(QPen(QColor(60, 60, 60), s * 0.04));
  p.setBrush(QColor(240, 190, 40));
  p.drawRect(QRectF(-w / 2, -l / 2, w, l * 0.72));
  p.setBrush(QColor(200, 80, 80));
  p.drawRect(QRectF(-w / 2, -l / 2, w, l * 0.12));
  QPainterPath tip;
  tip.moveTo(-w / 2, l * 0.22);
  tip.lineTo(w / 2, l * 0.22);
  tip.lineTo(0, l / 2);
  tip.closeSubpath();
  p.setBrush(QColor(235, 215, 170));
  p.drawPath(tip);
  p.restore();
}

// An icon drawn at each of the usual sizes by `draw` (given the painter and the side).
QIcon drawnIcon(const std::function<void(QPainter&, qreal)>& draw) {
  QIcon icon;
  for (int size : {16, 24, 32, 48}) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, size);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

QPixmap Transmitter(int size) {
  QPixmap pixmap = blank(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // The mast: a lattice triangle on a base.
  QPen steel(QColor(90, 90, 110), s * 0.045);
  steel.setCapStyle(Qt::RoundCap);
  p.setPen(steel);
  const QPointF top(s * 0.5, s * 0.3), left(s * 0.3, s * 0.92), right(s * 0.7, s * 0.92);
  p.drawLine(top, left);
  p.drawLine(top, right);
  for (int i = 1; i <= 3; ++i) {
    const qreal t = i / 4.0;
    const QPointF a = top + (left - top) * t, b = top + (right - top) * t;
    p.drawLine(a, b);
    if (i < 3) p.drawLine(a, top + (right - top) * (t + 0.25));
  }
  p.drawLine(QPointF(s * 0.22, s * 0.92), QPointF(s * 0.78, s * 0.92));
  // The aerial and its waves.
  p.setBrush(QColor(220, 40, 40));
  p.setPen(Qt::NoPen);
  p.drawEllipse(top, s * 0.06, s * 0.06);
  p.setBrush(Qt::NoBrush);
  for (int i = 1; i <= 3; ++i) {
    QPen wave(QColor(30, 110, 200, 255 - i * 50), s * 0.04);
    wave.setCapStyle(Qt::RoundCap);
    p.setPen(wave);
    const qreal r = s * 0.1 * i + s * 0.04;
    const QRectF box(top.x() - r, top.y() - r, 2 * r, 2 * r);
    p.drawArc(box, 30 * 16, 50 * 16);
    p.drawArc(box, 100 * 16, 50 * 16);
  }
  return pixmap;
}

QPixmap Relay(int size) {
  QPixmap pixmap = blank(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // A monitor on a stand with its screen in `screen`, the lower left corner of the box at (x, y).
  auto monitor = [&](qreal x, qreal y, const QColor& screen) {
    p.setPen(QPen(QColor(70, 70, 80), s * 0.035));
    p.setBrush(QColor(200, 200, 210));
    p.drawRoundedRect(QRectF(x, y - s * 0.36, s * 0.42, s * 0.3), s * 0.03, s * 0.03);
    p.setPen(Qt::NoPen);
    p.setBrush(screen);
    p.drawRect(QRectF(x + s * 0.04, y - s * 0.32, s * 0.34, s * 0.22));
    p.setBrush(QColor(90, 90, 100));
    p.drawRect(QRectF(x + s * 0.18, y - s * 0.06, s * 0.06, s * 0.04));
    p.drawRoundedRect(QRectF(x + s * 0.1, y - s * 0.03, s * 0.22, s * 0.03), s * 0.01, s * 0.01);
  };
  monitor(s * 0.02, s * 0.5, QColor(40, 120, 210));
  monitor(s * 0.56, s * 0.97, QColor(40, 170, 90));
  // The arrow from the first to the second.
  QPen arrow(QColor(220, 60, 40), s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(arrow);
  p.setBrush(Qt::NoBrush);
  QPainterPath curve;
  curve.moveTo(s * 0.44, s * 0.3);
  curve.quadTo(s * 0.76, s * 0.28, s * 0.77, s * 0.52);
  p.drawPath(curve);
  p.drawPolyline(QPolygonF({QPointF(s * 0.67, s * 0.45), QPointF(s * 0.77, s * 0.56), QPointF(s * 0.86, s * 0.45)}));
  return pixmap;
}

QIcon FormatCreator() {
  return drawnIcon([](QPainter& p, qreal s) {
    // Angle brackets of a tag, and the pen that writes it.
    p.setPen(QPen(QColor(30, 90, 170), s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(s * 0.3, s * 0.55), QPointF(s * 0.1, s * 0.72), QPointF(s * 0.3, s * 0.89)}));
    p.drawPolyline(QPolygonF({QPointF(s * 0.6, s * 0.55), QPointF(s * 0.8, s * 0.72), QPointF(s * 0.6, s * 0.89)}));
    drawPen(p, s * 0.38, 0, s * 0.6);
  });
}

QIcon EditList() {
  return drawnIcon([](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(80, 80, 80), s * 0.04));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.06, s * 0.1, s * 0.62, s * 0.82));
    p.setPen(QPen(QColor(30, 90, 170), s * 0.07, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
      const qreal y = s * (0.26 + 0.17 * i);
      p.drawLine(QPointF(s * 0.16, y), QPointF(s * 0.56, y));
    }
    drawPen(p, s * 0.42, s * 0.3, s * 0.58);
  });
}

}  // namespace kestrune::broadcastpictures
