/*
 * Paints the kind's icon in code, a white letter on a coloured shape, with no picture file needed.
 */
#include "outputs/social/ui/SocialIcons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace kestrune {

QIcon socialKindIcon(bool facebook) {
  QIcon icon;
  // Each size is drawn afresh and not scaled, which keeps the small ones sharp.
  for (int size : {16, 24, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(facebook ? QColor(0x3b, 0x59, 0x98) : QColor(0x1d, 0xa1, 0xf2));
    const qreal corner = size / 5.0;
    if (facebook)
      p.drawRoundedRect(QRectF(0, 0, size, size), corner, corner);
    else
      p.drawEllipse(QRectF(0, 0, size, size));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The letter takes three quarters of the height: 12 pixels at size 16, 36 at size 48.
    font.setPixelSize(int(size * 0.75));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, facebook ? QStringLiteral("f") : QStringLiteral("t"));
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace kestrune
