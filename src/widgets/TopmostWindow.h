#pragma once
// Keeping a window in front of the other windows, or no longer, without moving, sizing or
// activating it. Qt takes a changed stay-on-top flag by hiding the window; a window that was
// shown comes back where it was, without taking the focus.
class QWidget;

namespace kestrune {

void setTopmost(QWidget* window, bool on);
bool isTopmost(const QWidget* window);

}  // namespace kestrune
