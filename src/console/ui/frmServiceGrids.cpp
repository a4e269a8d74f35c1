// The service window's two grids: the outputs of the service (one row per output, tied to it by
// the hidden type and number columns) and its items. What they show is computed by
// OutputsGridContent and ItemsGridContent; here it is written into the cells. Only cells whose
// text or colours change are touched, and nothing paints inside a routine: what one routine
// changed is painted together on the window's next frame. Every routine leaves the current row as
// it found it (a refill keeps the selected row by its number), since a refresh may come in the
// middle of the user's work with the grid.
#include "common/DebugLog.h"
#include "console/ItemsGridContent.h"
#include "console/OutputsGridContent.h"
#include "console/ui/frmService.h"
#include "service/OutputKinds.h"
#include "service/ServiceOutputs.h"

namespace kestrune {

namespace {

void writeStatus(ServiceGrid* grid, int row, const GridCellText& status) {
  grid->setCellText(row, outputsgrid::kStatusColumn, status.text);
  grid->setCellColours(row, outputsgrid::kStatusColumn, status.back, status.fore);
}

// The items grid's columns before Information keep their widths in twips but grow to show their
// heading and longest text whole ("S1001" in Cart, "Previous" in Item): this font is wider than
// the one the widths were made for. Only a column whose texts changed is measured again, and none
// shrinks back. True when a column grew.
bool widenToTexts(ServiceGrid* grid, const std::array<bool, itemsgrid::kColumns>& changed) {
  bool widened = false;
  for (int column = 1; column < itemsgrid::kColumns - 1; ++column) {
    if (!changed[size_t(column)]) continue;
    const int needed = grid->widthForTexts(column);
    if (needed <= grid->columnWidth(column)) continue;
    grid->setColumnWidth(column, needed);
    widened = true;
  }
  return widened;
}

}  // namespace

void frmService::setUpGrids() {
  grdOutputs_->setColumnCount(outputsgrid::kColumns);
  SetColumnProperties(grdOutputs_, 0, QStringLiteral("TypeRef"), 0, 1);
  SetColumnProperties(grdOutputs_, 1, QStringLiteral("TypeNumber"), 0, 1);
  SetColumnProperties(grdOutputs_, 2, QStringLiteral("Output"), 1000, 1);
  SetColumnProperties(grdOutputs_, 3, QStringLiteral("Status"), 2300, 1);
  SetColumnProperties(grdOutputs_, 4, QStringLiteral("Information"), 3000, 1);

  grdItemInfo_->setColumnCount(itemsgrid::kColumns);
  SetColumnProperties(grdItemInfo_, 0, QStringLiteral("TypeRef"), 0, 1);
  SetColumnProperties(grdItemInfo_, 1, QStringLiteral("Item"), 800, 1);
  SetColumnProperties(grdItemInfo_, 2, QStringLiteral("No."), 400, 1);
  SetColumnProperties(grdItemInfo_, 3, QStringLiteral("Type"), 800, 1);
  SetColumnProperties(grdItemInfo_, 4, QStringLiteral("Cart"), 600, 1);
  SetColumnProperties(grdItemInfo_, 5, QStringLiteral("Information"), 3000, 1);
}

void frmService::UpdateOutputList() {
  const cKIVService* s = ServiceInfo();
  if (!s) return;
  outputsStale_ = false;
  const int remembered = grdOutputs_->currentGridRow();
  const int rowsBefore = grdOutputs_->gridRows();
  {
    const std::vector<OutputGridRow> rows = outputsgrid::rows(*s);
    // Rows are made again only when the number of outputs changed; otherwise the Output cells keep
    // the colours of the last progress events.
    if (grdOutputs_->gridRows() != static_cast<int>(rows.size()) + 1)
      grdOutputs_->recreateRows(static_cast<int>(rows.size()) + 1);
    int row = 1;
    for (const OutputGridRow& r : rows) {
      grdOutputs_->setCellText(row, outputsgrid::kTypeColumn, QString::number(r.type));
      grdOutputs_->setCellText(row, outputsgrid::kNumberColumn, QString::number(r.number));
      grdOutputs_->setCellText(row, outputsgrid::kOutputColumn, r.output);
      writeStatus(grdOutputs_, row, r.status);
      grdOutputs_->setCellText(row, outputsgrid::kInformationColumn, r.information);
      ++row;
    }
    grdOutputs_->selectGridRow(ServiceGrid::restoredRow(remembered, grdOutputs_->gridRows()));
  }
  // A scroll bar may have come or gone with the rows: the last column takes the width left.
  if (grdOutputs_->gridRows() != rowsBefore) stretchLastColumn(grdOutputs_);
}

void frmService::UpdateGridItemStatus(qint32 outputType, int OutputNumber, bool ForceColour, qint32 lngColour) {
  writeOutputStatus(grdOutputs_->findRow(outputType, OutputNumber), outputType, OutputNumber, ForceColour, lngColour);
}

void frmService::writeOutputStatus(int row, qint32 outputType, int OutputNumber, bool ForceColour, qint32 lngColour) {
  const cKIVService* s = ServiceInfo();
  if (!s || row == 0) return;
  if (unseen()) {
    outputsStale_ = true;  // refilled when the window is seen again
    return;
  }
  // An output removed since the last refill has a row but no output: its row stays as it is.
  const iKIVOutputPtr output = serviceOutput(*s, outputType, OutputNumber);
  if (!output) return;
  writeStatus(grdOutputs_, row, outputsgrid::statusCell(outputType, *output, ForceColour, lngColour));
}

void frmService::refreshOutputStatus(qint32 outputType, int outputNumber) {
  UpdateGridItemStatus(outputType, outputNumber, false, 0);
}

void frmService::outputUpdateProgress(qint32 outputType, int outputNumber, qint32 colour) {
  // A minimised or hidden window shows nothing: it is refilled when it is seen again.
  if (unseen()) {
    outputsStale_ = true;
    return;
  }
  // Four of these come for every output in every update: its row is looked up once for both cells.
  const int row = grdOutputs_->findRow(outputType, outputNumber);
  if (row == 0) return;
  grdOutputs_->setCellColours(row, outputsgrid::kOutputColumn, colour, outputsgrid::progressTextColour(colour));
  writeOutputStatus(row, outputType, outputNumber, false, 0);
}

iServiceView::OutputRowTexts frmService::currentOutputRow() const {
  const int row = grdOutputs_->currentGridRow();
  if (row == 0) return {};
  return {grdOutputs_->cellText(row, outputsgrid::kTypeColumn), grdOutputs_->cellText(row, outputsgrid::kNumberColumn),
          grdOutputs_->cellText(row, outputsgrid::kOutputColumn)};
}

void frmService::UpdateItemsList() {
  cKIVService* s = ServiceInfo();
  if (!s) return;
  WriteDebugLine(QStringLiteral("Start frmService:UpdateItemsList"), 10, indent::In);
  itemsStale_ = false;
  const int remembered = grdItemInfo_->currentGridRow();
  const itemsgrid::Content content = itemsgrid::rows(*s, cKIVService::kItemSlots);
  // The rows hold no colours of their own, so rewriting the cells that changed shows exactly what
  // making all rows again would: a new current item touches the cells that moved, not all 630.
  // What the grid shows is kept beside it, so that an unchanged cell costs one comparison.
  const int rows = static_cast<int>(content.rows.size());
  const int rowsBefore = grdItemInfo_->gridRows();
  if (grdItemInfo_->gridRows() != rows + 1 || shownItems_.size() != content.rows.size()) {
    grdItemInfo_->setGridRows(rows + 1);
    shownItems_.assign(content.rows.size(), {});
    for (int r = 1; r <= rows; ++r)
      for (int c = 0; c < itemsgrid::kColumns; ++c)
        shownItems_[size_t(r - 1)][size_t(c)] = grdItemInfo_->cellText(r, c);
  }
  std::array<bool, itemsgrid::kColumns> columnChanged{};
  for (int r = 1; r <= rows; ++r) {
    const auto& cells = content.rows[size_t(r - 1)];
    auto& shown = shownItems_[size_t(r - 1)];
    for (int c = 0; c < itemsgrid::kColumns; ++c) {
      if (shown[size_t(c)] == cells[size_t(c)]) continue;
      grdItemInfo_->replaceCellText(r, c, cells[size_t(c)]);
      shown[size_t(c)] = cells[size_t(c)];
      columnChanged[size_t(c)] = true;
    }
  }
  currentItemRow_ = content.currentItemRow;
  grdItemInfo_->selectGridRow(ServiceGrid::restoredRow(remembered, grdItemInfo_->gridRows()));
  const bool widened = widenToTexts(grdItemInfo_, columnChanged);
  // Information takes the width left, as the columns or the vertical scroll bar changed it.
  if (widened || grdItemInfo_->gridRows() != rowsBefore) stretchLastColumn(grdItemInfo_);
  WriteDebugLine(QStringLiteral("Finish frmService:UpdateItemsList"), 10, indent::Out);
}

void frmService::itemsListChanged() {
  itemsStale_ = true;
  changesPacer_->request();
}

void frmService::selectCurrentItemRow() {
  if (currentItemRow_ < 1 || currentItemRow_ >= grdItemInfo_->gridRows()) return;
  // Rows just made are laid out by the view later; until then its scroll range is the old one
  // and the grid would stay at its top, on the oldest previous items.
  grdItemInfo_->doItemsLayout();
  grdItemInfo_->selectGridRow(currentItemRow_);
  if (QTableWidgetItem* cell = grdItemInfo_->item(currentItemRow_ - 1, 1))
    grdItemInfo_->scrollToItem(cell, QAbstractItemView::PositionAtTop);
}

}  // namespace kestrune
