/*
 * Builds a white framed band with a picture label and a bold text label side by side; Qt's parent
 * and child ownership frees them with the dialog.
 */
#include "widgets/HeadingBand.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace kestrune {

HeadingBand makeHeadingBand(QWidget* dialog, const QString& text) {
  HeadingBand h{new QFrame(dialog), nullptr, nullptr};
  h.band->setObjectName(QStringLiteral("picOutputType"));
  // Without this the frame would not paint its white Window colour.
  h.band->setAutoFillBackground(true);
  QPalette white = h.band->palette();
  white.setColor(QPalette::Window, Qt::white);
  // Set along with the white, as a dark theme's light text would be unreadable on it.
  white.setColor(QPalette::WindowText, Qt::black);
  h.band->setPalette(white);
  h.band->setFrameShape(QFrame::StyledPanel);
  h.image = new QLabel(h.band);
  h.image->setObjectName(QStringLiteral("imgOutputType"));
  h.text = new QLabel(text, h.band);
  h.text->setObjectName(QStringLiteral("lblOutputType"));
  QFont big = h.text->font();
  big.setBold(true);
  // A 10 point font becomes 14 point.
  big.setPointSizeF(big.pointSizeF() * 1.4);
  h.text->setFont(big);
  auto* row = new QHBoxLayout(h.band);
  row->addWidget(h.image);
  row->addWidget(h.text, 1);
  return h;
}

}  // namespace kestrune
