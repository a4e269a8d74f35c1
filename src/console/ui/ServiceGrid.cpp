#include "console/ui/ServiceGrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QSignalBlocker>
#include <QStaticText>
#include <QStyledItemDelegate>

#include "common/GeneralTools.h"
#include "console/OutputsGridContent.h"
#include "widgets/DialogMetrics.h"
#include "widgets/FramePacer.h"

namespace kestrune {

QColor colourOfNumber(qint32 colour) { return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff); }

namespace {

// Paints a cell as the grid shows it: its background (its own colour, else the grid's base colour,
// else on a selected row the highlight), and its text on one line, left and vertically centred,
// clipped at the cell's edge. The grids repaint a few cells for every controller line: the
// style's general item painting, which lays the text out three times to measure and elide it,
// costs many times this. The outputs grid keeps its cells' own colours on the selected row too,
// so that the status colours stay readable, and marks the row with a frame in the highlight colour.
class GridCellDelegate : public QStyledItemDelegate {
 public:
  GridCellDelegate(QObject* parent, bool keepCellColours)
      : QStyledItemDelegate(parent), keepColours_(keepCellColours) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const QVariant background = index.data(Qt::BackgroundRole);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    QBrush back = background.isValid() ? background.value<QBrush>() : option.palette.brush(group, QPalette::Base);
    QColor fore =
        foreground.isValid() ? foreground.value<QBrush>().color() : option.palette.color(group, QPalette::Text);
    if (selected && !keepColours_) {
      back = option.palette.brush(group, QPalette::Highlight);
      fore = option.palette.color(group, QPalette::HighlightedText);
    }
    painter->save();
    painter->fillRect(option.rect, back);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
      const QWidget* view = option.widget;
      const QStyle* style = view ? view->style() : QApplication::style();
      const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
      const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
      painter->setPen(fore);
      painter->setFont(option.font);
      painter->setClipRect(area);
      drawLine(painter, area, text, option.font);
    }
    if (selected && keepColours_) {
      painter->setClipping(false);
      painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
      const QRect r = option.rect.adjusted(0, 1, 0, -1);
      painter->drawLine(r.topLeft(), r.topRight());
      painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter->restore();
  }

 private:
  // Draws the text at the top left of `area`, vertically centred. A text painted again and again
  // (the labels, the types, what a full repaint shows) is laid out once and kept; a text seen
  // for the first time (a new title, in the one cell that changed) is drawn straight away, since
  // laying it out for keeping costs more than drawing it.
  void drawLine(QPainter* painter, const QRect& area, const QString& text, const QFont& font) const {
    if (lineHeight_ <= 0 || font != font_) {
      texts_.clear();
      seenOnce_.clear();
      font_ = font;
      const QFontMetricsF metrics(font);
      lineHeight_ = metrics.height();
      ascent_ = metrics.ascent();
    }
    const qreal top = area.top() + (area.height() - lineHeight_) / 2.0;
    if (const auto kept = texts_.constFind(text); kept != texts_.constEnd()) {
      painter->drawStaticText(QPointF(area.left(), top), kept.value());
      return;
    }
    QString line = text;  // one line, as the grid shows it
    for (QChar& c : line)
      if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
          c == QChar::ParagraphSeparator)
        c = QLatin1Char(' ');
    if (!seenOnce_.contains(text)) {
      if (seenOnce_.size() >= 4096) seenOnce_.clear();
      seenOnce_.insert(text);
      painter->drawText(QPointF(area.left(), top + ascent_), line);
      return;
    }
    if (texts_.size() >= 2048) texts_.clear();
    QStaticText laidOut(line);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    painter->drawStaticText(QPointF(area.left(), top), *texts_.insert(text, laidOut));
  }

  bool keepColours_;
  mutable QHash<QString, QStaticText> texts_;
  mutable QSet<QString> seenOnce_;
  mutable QFont font_;
  mutable qreal lineHeight_ = 0;
  mutable qreal ascent_ = 0;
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
  // Latin text is drawn without kerning and ligatures, which are only cosmetic there and make
  // laying out a new title (every line brings one) cost several times as much; scripts that need
  // shaping to be legible are still shaped. Only the strategy is set: family and size still come
  // from the window.
  QFont unshaped;
  unshaped.setStyleStrategy(QFont::PreferNoShaping);
  setFont(unshaped);
  setItemDelegate(new GridCellDelegate(this, keepCellColoursWhenSelected));
  repaint_ = new FramePacer(
      this, [this] { repaintChanged(); }, kServiceWindowPaceMs);
}

int ServiceGrid::textWidth(const QString& text) const {
  if (const auto known = textWidths_.constFind(text); known != textWidths_.constEnd()) return known.value();
  if (textWidths_.size() >= 4096) textWidths_.clear();  // the texts of months of items
  return *textWidths_.insert(text, fontMetrics().horizontalAdvance(text));
}

void ServiceGrid::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    textWidths_.clear();
    cellWidths_.clear();
    headingWidths_.clear();
  }
  QTableWidget::changeEvent(event);
}

int ServiceGrid::widthForTexts(int column) const {
  // The text the font makes widest, then the delegate's own measure of its cell.
  int widestRow = -1, widest = 0;
  for (int row = 0; row < rowCount(); ++row) {
    const int width = item(row, column) ? textWidth(cellText(row + 1, column)) : 0;
    if (width > widest) {
      widest = width;
      widestRow = row;
    }
  }
  // The heading and the cells are measured by the style once for each text: all cells are
  // alike but for their text.
  const QTableWidgetItem* headingItem = horizontalHeaderItem(column);
  const QString headingText = headingItem ? headingItem->text() : QString();
  auto heading = headingWidths_.constFind(column);
  if (heading == headingWidths_.constEnd() || heading->first != headingText)
    heading = headingWidths_.insert(column, {headingText, horizontalHeader()->sectionSizeHint(column)});
  if (widestRow < 0) return heading->second;
  const QString widestText = cellText(widestRow + 1, column);
  auto cell = cellWidths_.constFind(widestText);
  if (cell == cellWidths_.constEnd()) {
    if (cellWidths_.size() >= 4096) cellWidths_.clear();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = model()->index(widestRow, column);
    cell = cellWidths_.insert(widestText, itemDelegateForIndex(index)->sizeHint(option, index).width());
  }
  return std::max(heading->second, cell.value() + (showGrid() ? 1 : 0));
}

void ServiceGrid::setGridRows(int rows) {
  if (rowCount() == std::max(0, rows - 1)) return;
  forgetLooks();
  keyRowsKnown_ = false;
  setRowCount(std::max(0, rows - 1));
}

void ServiceGrid::recreateRows(int rows) {
  forgetLooks();
  keyRowsKnown_ = false;
  setRowCount(0);
  setGridRows(rows);
}

namespace {
// A cell that keeps its text itself. The grid writes and reads its cells' texts hundreds of times
// for every line (the items grid's rows all move): through the item's list of values and a variant
// each time, with a change notice that nobody hears (the grid repaints what changed itself, and
// only its own view listens to its model). Writes from anywhere else go the usual way.
class GridCell : public QTableWidgetItem {
 public:
  static constexpr int kType = QTableWidgetItem::UserType + 1;
  explicit GridCell(const QString& text) : QTableWidgetItem(kType), text_(text) {
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  QTableWidgetItem* clone() const override { return new GridCell(*this); }
  QVariant data(int role) const override {
    return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(text_) : QTableWidgetItem::data(role);
  }
  void setData(int role, const QVariant& value) override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) text_ = value.toString();
    QTableWidgetItem::setData(role, value);
  }
  const QString& shownText() const { return text_; }
  void setShownText(const QString& text) { text_ = text; }

 private:
  QString text_;
};

GridCell* asGridCell(QTableWidgetItem* cell) {
  return cell && cell->type() == GridCell::kType ? static_cast<GridCell*>(cell) : nullptr;
}
const GridCell* asGridCell(const QTableWidgetItem* cell) {
  return cell && cell->type() == GridCell::kType ? static_cast<const GridCell*>(cell) : nullptr;
}

QTableWidgetItem* newCell(const QString& text = QString()) { return new GridCell(text); }
}  // namespace

QTableWidgetItem* ServiceGrid::cellAt(int gridRow, int column) {
  if (gridRow < 1 || gridRow > rowCount() || column < 0 || column >= columnCount()) return nullptr;
  QTableWidgetItem* cell = item(gridRow - 1, column);
  if (!cell) {
    cell = newCell();
    setItem(gridRow - 1, column, cell);
  }
  return cell;
}

void ServiceGrid::setCellText(int gridRow, int column, const QString& text) {
  if (gridRow < 1 || gridRow > rowCount() || column < 0 || column >= columnCount()) return;
  if (cellText(gridRow, column) == text && item(gridRow - 1, column)) return;
  replaceCellText(gridRow, column, text);
}

void ServiceGrid::replaceCellText(int gridRow, int column, const QString& text) {
  if (gridRow < 1 || gridRow > rowCount() || column < 0 || column >= columnCount()) return;
  // The model's change notice would have the view repaint the cell now, whatever it showed: the
  // grid decides at the next step (only its own view listens to its model).
  const QSignalBlocker quiet(model());
  if (QTableWidgetItem* cell = item(gridRow - 1, column)) {
    if (GridCell* own = asGridCell(cell))
      own->setShownText(text);  // repainted at the next step, as every write is
    else
      cell->setText(text);
  } else {
    setItem(gridRow - 1, column, newCell(text));  // made with its text: one change, not two
  }
  if (column < 2) keyRowsKnown_ = false;
  written(gridRow - 1, column);
}

QString ServiceGrid::cellText(int gridRow, int column) const {
  const QTableWidgetItem* cell = gridRow >= 1 ? item(gridRow - 1, column) : nullptr;
  if (const GridCell* own = asGridCell(cell)) return own->shownText();
  return cell ? cell->text() : QString();
}

void ServiceGrid::setCellColours(int gridRow, int column, qint32 back, qint32 fore) {
  const QSignalBlocker quiet(model());
  QTableWidgetItem* cell = cellAt(gridRow, column);
  if (!cell) return;
  cell->setData(Qt::BackgroundRole, colourOfNumber(back));
  cell->setData(Qt::ForegroundRole, colourOfNumber(fore));
  written(gridRow - 1, column);
}

void ServiceGrid::written(int row, int column) {
  written_.insert((qint64(row) << 16) | column);
  repaint_->request();
}

ServiceGrid::Look ServiceGrid::lookOf(int row, int column) const {
  const int gridRow = row + 1;
  return {cellText(gridRow, column), cellBackColour(gridRow, column), cellForeColour(gridRow, column)};
}

void ServiceGrid::repaintChanged() {
  QRegion changed;
  const QRect shown = viewport()->rect();
  // Only the rows in view can need painting; one out of view is painted when it scrolls in.
  const int first = std::max(0, rowAt(shown.top()));
  const int lastInView = rowAt(shown.bottom());
  const int last = lastInView < 0 ? rowCount() - 1 : lastInView;
  for (const qint64 key : std::as_const(written_)) {
    const int row = int(key >> 16), column = int(key & 0xFFFF);
    if (row < first || row > last || column >= columnCount()) {
      looks_.remove(key);
      continue;
    }
    const Look now = lookOf(row, column);
    auto before = looks_.find(key);
    if (before != looks_.end() && before.value() == now) continue;
    looks_.insert(key, now);
    const QRect cell = visualRect(model()->index(row, column));
    if (cell.intersects(shown)) changed += cell;
  }
  written_.clear();
  if (!changed.isEmpty()) viewport()->update(changed);
}

bool ServiceGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) notePainted(static_cast<QPaintEvent*>(event)->region());
  return QTableWidget::viewportEvent(event);
}

void ServiceGrid::notePainted(const QRegion& region) {
  // A paint shows the cells as they are, also one written since the last step: the window system
  // paints when it likes (an expose, a paint held back to the screen's frame). What it showed is
  // what the next step compares with; otherwise a cell painted with a passing text and written
  // back to the look of the last step before that step came would keep the passing text.
  if (written_.isEmpty() || region.isEmpty()) return;
  const QRect bounds = region.boundingRect();
  const int first = std::max(0, rowAt(bounds.top()));
  const int lastInRegion = rowAt(bounds.bottom());
  const int last = lastInRegion < 0 ? rowCount() - 1 : lastInRegion;
  for (const qint64 key : std::as_const(written_)) {
    const int row = int(key >> 16), column = int(key & 0xFFFF);
    if (row < first || row > last || column >= columnCount()) continue;
    const QRect cell = visualRect(model()->index(row, column));
    if (!region.intersects(cell)) continue;
    if (region.intersected(cell) == QRegion(cell))
      looks_.insert(key, lookOf(row, column));
    else
      looks_.remove(key);
  }
}

void ServiceGrid::forgetLooks() {
  // Rows made or dropped: the view repaints them itself.
  written_.clear();
  looks_.clear();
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
  // Selected already (the usual case after a refill): nothing to do, nothing to repaint.
  const QItemSelection selected = selectionModel()->selection();
  if (currentRow() == gridRow - 1 && currentColumn() == 0 && selected.size() == 1 &&
      selected.front().top() == gridRow - 1 && selected.front().bottom() == gridRow - 1 &&
      selected.front().left() == 0 && selected.front().right() == columnCount() - 1)
    return;
  setCurrentCell(gridRow - 1, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ServiceGrid::restoredRow(int rememberedRow, int gridRows) {
  const int last = gridRows - 1;
  if (last < 1) return 0;
  if (rememberedRow < 1) return 1;
  return std::min(rememberedRow, last);
}

int ServiceGrid::findRow(int column0Value, int column1Value) const {
  if (!keyRowsKnown_) {
    keyRows_.clear();
    for (int r = rowCount(); r >= 1; --r)  // the first row of a pair wins
      keyRows_.insert({GeneralTools::Val(cellText(r, 0)), GeneralTools::Val(cellText(r, 1))}, r);
    keyRowsKnown_ = true;
  }
  return keyRows_.value({double(column0Value), double(column1Value)}, 0);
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
