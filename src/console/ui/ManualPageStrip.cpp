/*
 * Builds a row of clickable page selectors and keeps track of which one is current. Clicks and
 * arrow keys reach the page by different ways: a selector only emits clicked, which addPage leaves
 * to its caller to connect, while the strip handles the keys itself. setCurrentPage is where the
 * current page changes; it restyles the selectors and then emits pageChanged. Adding a page does
 * not select it, so the current page stays -1 until setCurrentPage is called.
 */
#include "console/ui/ManualPageStrip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kestrune {

ManualPageSelector::ManualPageSelector(const QString& name, const QString& caption, QWidget* parent) : QFrame(parent) {
  // The name yields three object names: "Cart" would give fraCart, imgCart and lblCartDesc.
  setObjectName(QStringLiteral("fra") + name);
  setFrameShape(QFrame::StyledPanel);
  setCursor(Qt::PointingHandCursor);
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("img") + name);
  picture_->setAlignment(Qt::AlignCenter);
  caption_ = new QLabel(caption, this);
  caption_->setObjectName(QStringLiteral("lbl") + name + QStringLiteral("Desc"));
  caption_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(2);
  layout->addWidget(picture_);
  layout->addWidget(caption_);
}

void ManualPageSelector::setShown(bool shown) {
  setFrameShadow(shown ? QFrame::Sunken : QFrame::Raised);
  QFont f = caption_->font();
  // Only the weight changes on a copy of the font, so the underline set by showFocus is kept.
  f.setBold(shown);
  caption_->setFont(f);
}

void ManualPageSelector::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Fires on the press, not the release. Other buttons go on to QFrame.
    emit clicked();
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

ManualPageStrip::ManualPageStrip(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("tbsUpdate"));
  // A QFrame takes no focus by default, and without it keyPressEvent would not be reached.
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  selectorRow_ = new QHBoxLayout;
  selectorRow_->setSpacing(4);
  layout->addLayout(selectorRow_);
  pageArea_ = new QVBoxLayout;
  layout->addLayout(pageArea_, 1);
}

ManualPageSelector* ManualPageStrip::addPage(const QString& name, const QString& caption) {
  auto* selector = new ManualPageSelector(name, caption, this);
  selector->setShown(false);
  selectorRow_->addWidget(selector, 1);
  selectors_.push_back(selector);
  return selector;
}

ManualPageSelector* ManualPageStrip::selector(int page) const {
  return page >= 0 && page < selectors_.size() ? selectors_[page] : nullptr;
}

void ManualPageStrip::setCurrentPage(int page) {
  if (page < 0 || page >= selectors_.size()) return;
  const int previous = current_;
  // Set before the signal, so a receiver asking currentPage() gets the new page. The first call
  // reports -1 as the previous one.
  current_ = page;
  for (int i = 0; i < selectors_.size(); ++i) selectors_[i]->setShown(i == current_);
  showFocus();
  emit pageChanged(previous);
}

void ManualPageStrip::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    const int step = event->key() == Qt::Key_Left ? -1 : 1;
    const int next = current_ + step;
    if (next >= 0 && next < selectors_.size()) setCurrentPage(next);
    // Accepted at either end too, so the key does not pass to the parent when there is no further
    // page.
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void ManualPageStrip::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  showFocus();
}

void ManualPageStrip::focusOutEvent(QFocusEvent* event) {
  QFrame::focusOutEvent(event);
  showFocus();
}

// The current selector's caption is underlined while the strip has the focus.
void ManualPageStrip::showFocus() {
  for (int i = 0; i < selectors_.size(); ++i) {
    QLabel* caption = selectors_[i]->caption();
    QFont f = caption->font();
    // Every caption is rewritten, which also clears the underline from the page just left.
    f.setUnderline(hasFocus() && i == current_);
    caption->setFont(f);
  }
}

}  // namespace kestrune
