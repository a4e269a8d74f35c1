#pragma once
// The page strip of the manual entry window ("tbsUpdate"): a row of page selectors, each a
// picture over a caption, above the page's fields. The selector of the page shown carries the
// bright picture, the others the dim one. The strip takes the keyboard focus like a tab bar:
// Left and Right go to the neighbouring page.
#include <QFrame>
#include <QVector>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace kestrune {

// One selector: a frame with a picture and a caption; a click anywhere on it chooses its page.
class ManualPageSelector : public QFrame {
  Q_OBJECT

 public:
  ManualPageSelector(const QString& name, const QString& caption, QWidget* parent);
  QLabel* picture() const { return picture_; }
  QLabel* caption() const { return caption_; }
  void setShown(bool shown);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLabel* picture_;
  QLabel* caption_;
};

class ManualPageStrip : public QFrame {
  Q_OBJECT

 public:
  explicit ManualPageStrip(QWidget* parent);

  // Adds the next page's selector (pages count from 0 in the order added).
  ManualPageSelector* addPage(const QString& name, const QString& caption);
  // Where the pages' frames go, below the selectors.
  QVBoxLayout* pageArea() const { return pageArea_; }

  int currentPage() const { return current_; }
  int count() const { return int(selectors_.size()); }
  ManualPageSelector* selector(int page) const;
  // Makes the page current; pageChanged reports it with the page before (also when it stays).
  void setCurrentPage(int page);

 signals:
  void pageChanged(int previousPage);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void showFocus();

  QVector<ManualPageSelector*> selectors_;
  QHBoxLayout* selectorRow_;
  QVBoxLayout* pageArea_;
  int current_ = -1;
};

}  // namespace kestrune
