#pragma once
// picText: the receiver's display. It draws into a stored image, so that it keeps what it shows
// when covered; each frame is cleared to black and one line of green text is drawn.
#include <QFont>
#include <QImage>
#include <QWidget>

namespace kestrune::displayserver {

class TextArea : public QWidget {
  Q_OBJECT

 public:
  explicit TextArea(QWidget* parent = nullptr);
  const QImage& image() const { return image_; }
  // Places the area (pixels) and starts it black.
  void place(const QRect& pixels);
  // Clears the area and draws `text` with its top left corner at (x, y) twips.
  void draw(const QString& text, int xTwips, int yTwips, const QFont& font);

 signals:
  void rightMouseDown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage image_;
};

}  // namespace kestrune::displayserver
