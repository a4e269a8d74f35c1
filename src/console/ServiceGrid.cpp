#include "console/ServiceGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "common/DialogMetrics.h"
#include "common/GeneralTools.h"
#include "console/OutputsGridContent.h"

namespace kestrune {

namespace {

// Paints a selected row with its cells' own colours and a frame in the highlight colour, so that
// the status colours stay readable on the row the user has chosen.
class KeepColoursDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain(option);
    const bool selected = plain.state & QStyle::State_Selected;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The view has painted the selected row's panel in the highlight colour already: a cell
    // without a colour of its own covers it with the grid's base colour.
    const QVariant background = index.data(Qt::BackgroundRole);
    painter->fillRect(option.rect, background.isValid() ? background.value<QBrush>() : option.palette.base());
    QStyledItemDelegate::paint(painter, plain, index);
    if (!selected) return;
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
    const QRect r = option.rect.adjusted(0, 1, 0, -1);
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
  }
};

}  // namespace

ServiceGrid::ServiceGrid(QWidget* parent, bool keepCellColoursWhenSelected) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setMinimumSectionSize(0);
  setWordWrap(false);
  if (keepCellColoursWhenSelected) setItemDelegate(new KeepColoursDelegate(this));
}

void ServiceGrid::setGridRows(int rows) { setRowCount(std::max(0, rows - 1)); }

void ServiceGrid::recreateRows(int rows) {
  setRowCount(0);
  setGridRows(rows);
}

QTableWidgetItem* ServiceGrid::cellAt(int gridRow, int column) {
  if (gridRow < 1 || gridRow > rowCount() || column < 0 || column >= columnCount()) return nullptr;
  QTableWidgetItem* cell = item(gridRow - 1, column);
  if (!cell) {
    cell = new QTableWidgetItem;
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setItem(gridRow - 1, column, cell);
  }
  return cell;
}

void ServiceGrid::setCellText(int gridRow, int column, const QString& text) {
  if (QTableWidgetItem* cell = cellAt(gridRow, column); cell && cell->text() != text) cell->setText(text);
}

QString ServiceGrid::cellText(int gridRow, int column) const {
  const QTableWidgetItem* cell = gridRow >= 1 ? item(gridRow - 1, column) : nullptr;
  return cell ? cell->text() : QString();
}

void ServiceGrid::setCellColours(int gridRow, int column, qint32 back, qint32 fore) {
  QTableWidgetItem* cell = cellAt(gridRow, column);
  if (!cell) return;
  cell->setData(Qt::BackgroundRole, colourOfNumber(back));
  cell->setData(Qt::ForegroundRole, colourOfNumber(fore));
}

namespace {
qint32 numberOfColour(const QVariant& value) {
  if (!value.isValid()) return -1;
  const QColor c = value.value<QBrush>().color();
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}
}  // namespace

qint32 ServiceGrid::cellBackColour(int gridRow, int column) const {
  const QTableWidgetItem* cell = gridRow >= 1 ? item(gridRow - 1, column) : nullptr;
  return cell ? numberOfColour(cell->data(Qt::BackgroundRole)) : -1;
}

qint32 ServiceGrid::cellForeColour(int gridRow, int column) const {
  const QTableWidgetItem* cell = gridRow >= 1 ? item(gridRow - 1, column) : nullptr;
  return cell ? numberOfColour(cell->data(Qt::ForegroundRole)) : -1;
}

void ServiceGrid::selectGridRow(int gridRow) {
  if (gridRow < 1 || gridRow > rowCount() || columnCount() == 0) {
    clearSelection();
    setCurrentCell(-1, -1);
    return;
  }
  setCurrentCell(gridRow - 1, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ServiceGrid::restoredRow(int rememberedRow, int gridRows) {
  const int last = gridRows - 1;
  if (last < 1) return 0;
  if (rememberedRow < 1) return 1;
  return std::min(rememberedRow, last);
}

int ServiceGrid::findRow(int column0Value, int column1Value) const {
  for (int r = 1; r <= rowCount(); ++r) {
    if (GeneralTools::Val(cellText(r, 0)) == column0Value && GeneralTools::Val(cellText(r, 1)) == column1Value)
      return r;
  }
  return 0;
}

ServiceGrid::RepaintSuspension::RepaintSuspension(ServiceGrid* grid) : grid_(grid), wasEnabled_(grid->updatesEnabled()) {
  grid_->setUpdatesEnabled(false);
}

ServiceGrid::RepaintSuspension::~RepaintSuspension() {
  if (!wasEnabled_) return;
  grid_->setUpdatesEnabled(true);
  grid_->viewport()->update();
}

void SetColumnProperties(QTableWidget* GridControl, int ColumnNumber, const QString& Caption, int ColumnWidth,
                         int ColumnAlignment) {
  if (!GridControl || ColumnNumber < 0) return;
  if (GridControl->columnCount() <= ColumnNumber) GridControl->setColumnCount(ColumnNumber + 1);
  const int width = ColumnWidth < 15 ? 0 : ColumnWidth;
  QTableWidgetItem* heading = GridControl->horizontalHeaderItem(ColumnNumber);
  if (!heading) {
    heading = new QTableWidgetItem;
    GridControl->setHorizontalHeaderItem(ColumnNumber, heading);
  }
  heading->setText(Caption);
  heading->setTextAlignment(ColumnAlignment == 1 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
  GridControl->setColumnHidden(ColumnNumber, width == 0);
  if (width > 0) GridControl->setColumnWidth(ColumnNumber, twipsToPixelsX(GridControl, width));
}

int columnWidthTwips(const QTableWidget* grid, int column) {
  if (grid->isColumnHidden(column)) return 0;
  const int dpi = grid->logicalDpiX();
  return dpi > 0 ? grid->columnWidth(column) * 1440 / dpi : 0;
}

}  // namespace kestrune
