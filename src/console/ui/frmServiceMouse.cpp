// The user's mouse and keys on the service window: a click on an output's status shows its full
// text, a double click or Enter edits the output, a right-click on an output row pops up the main
// window's output menu (Edit, Delete) and one on the window's background or its Add Output button
// the service menu (Properties). The commands themselves are the console's.
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

#include "common/GeneralTools.h"
#include "console/OutputsGridContent.h"
#include "console/ServiceWindowHost.h"
#include "console/ui/frmService.h"
#include "widgets/ControlTools.h"

namespace kestrune {

namespace {
// The system's highlight and window colours, as the menu's row is marked while it is open.
qint32 systemColour(QPalette::ColorRole role, const QWidget* widget) {
  const QColor c = widget->palette().color(role);
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Watches one widget's events and hands them to a function; true from it eats the event.
class EventHook : public QObject {
 public:
  EventHook(QObject* watched, std::function<bool(QEvent*)> hook) : QObject(watched), hook_(std::move(hook)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override { return hook_(event); }

 private:
  std::function<bool(QEvent*)> hook_;
};
}  // namespace

void frmService::connectGridEvents() {
  connect(grdOutputs_, &QTableWidget::cellClicked, this,
          [this](int row, int column) { grdOutputs_Click(row + 1, column); });
  connect(grdOutputs_, &QTableWidget::cellDoubleClicked, this, [this] { grdOutputs_DblClick(); });
  new EventHook(grdOutputs_, [this](QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    grdOutputs_DblClick();
    return true;
  });
  new EventHook(grdOutputs_->viewport(), [this](QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton) return false;
    grdOutputs_MouseDown(mouse->button(), mouse->position().toPoint());
    return true;
  });
  for (QWidget* watched : {static_cast<QWidget*>(content_), picMain_, static_cast<QWidget*>(cmdAddOutput_)}) {
    new EventHook(watched, [this](QEvent* event) {
      if (event->type() != QEvent::MouseButtonPress) return false;
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton) return false;
      Form_MouseDown(mouse->button(), mouse->globalPosition().toPoint());
      return true;
    });
  }
}

void frmService::grdOutputs_Click(int gridRow, int column) {
  (void)gridRow;
  if (column != outputsgrid::kStatusColumn) return;
  console_->ShowOutputStatus();
}

void frmService::grdOutputs_DblClick() { console_->EditOutput(); }

void frmService::activateForMenu() {
  if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this) area->setActiveSubWindow(this);
  if (ServiceWindowHost* host = serviceWindowHost()) host->setLastSelectedService(ServiceInfo());
}

void frmService::grdOutputs_MouseDown(Qt::MouseButton button, const QPoint& position) {
  if (button != Qt::RightButton) return;
  QPointer<frmService> self(this);
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
  ControlTools::SelectGridRowAt(grdOutputs_, position.y(), true);
  activateForMenu();
  const int row = grdOutputs_->currentGridRow();
  if (GeneralTools::Val(grdOutputs_->cellText(row, outputsgrid::kNumberColumn)) <= 0) return;
  grdOutputs_->selectGridRow(row);
  // The row the menu is for is marked in its Information cell, the one without colours of its own.
  const int marked = outputsgrid::kInformationColumn;
  grdOutputs_->setCellColours(row, marked, systemColour(QPalette::Highlight, grdOutputs_),
                              systemColour(QPalette::HighlightedText, grdOutputs_));
  if (ServiceWindowHost* host = serviceWindowHost())
    host->popUpMenu(QStringLiteral("mnuPopupService"), QStringLiteral("mnuPopupServiceEdit"),
                    grdOutputs_->viewport()->mapToGlobal(position));
  // The menu's command may have refilled the grid, or closed the window.
  if (!self || grdOutputs_->gridRows() <= row) return;
  grdOutputs_->setCellColours(row, marked, systemColour(QPalette::Base, grdOutputs_),
                              systemColour(QPalette::Text, grdOutputs_));
}

void frmService::Form_MouseDown(Qt::MouseButton button, const QPoint& globalPosition) {
  if (button != Qt::RightButton) return;
  activateForMenu();
  if (ServiceWindowHost* host = serviceWindowHost())
    host->popUpMenu(QStringLiteral("mnuPopupServiceMain"), QStringLiteral("mnuPopupServiceMainProperties"),
                    globalPosition);
}

}  // namespace kestrune
