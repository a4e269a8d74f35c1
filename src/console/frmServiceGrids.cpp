// The service window's two grids: the outputs of the service (one row per output, tied to it by
// the hidden type and number columns) and its items (previous, current, next, coming soon,
// presenter, show, social post), and the command that adds an output.
#include <QColor>
#include <QHeaderView>
#include <QTableWidget>

#include "common/DebugLog.h"
#include "common/DialogMetrics.h"
#include "console/ServiceOutputs.h"
#include "console/frmService.h"
#include "playout/PlayoutItem.h"
#include "service/OutputKinds.h"

namespace kestrune {

namespace {
// The order of the kinds in the outputs grid.
constexpr int kRowOrder[] = {outputtype::DAB,  outputtype::Encoder, outputtype::KIVRelay,
                             outputtype::Twitter, outputtype::Facebook, outputtype::HTTP,
                             outputtype::Serial,  outputtype::FileFTP,  outputtype::Custom};

// Windows colour numbers are 0x00BBGGRR.
QColor fromColourNumber(qint32 colour) { return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff); }

// Makes the cell on first use, because a QTableWidget holds no item until one is set. Later calls
// change only the text, so colours given by writeStatus or outputUpdateProgress survive a refill.
// The row and column must already exist in the grid.
void setCell(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* cell = grid->item(row, column);
  if (!cell) {
    cell = new QTableWidgetItem;
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The grid owns the cell from here on and deletes it when its row is dropped.
    grid->setItem(row, column, cell);
  }
  cell->setText(text);
}

// The grid's row of an output (data rows count from 0 here), -1 when it has none.
int rowOf(const QTableWidget* grid, qint32 type, int number) {
  // A linear scan over the numbers parsed from the two hidden columns. A row lacking either cell
  // is passed over, and the first match wins. Looking rows up this way frees the callers from
  // knowing kRowOrder.
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QTableWidgetItem* t = grid->item(r, 0);
    const QTableWidgetItem* n = grid->item(r, 1);
    if (t && n && t->text().toInt() == type && n->text().toInt() == number) return r;
  }
  return -1;
}

// Sets text and colours together, so the Status cell cannot show the text of one state in the
// colour of another.
void writeStatus(QTableWidget* grid, int row, const iKIVOutput& output) {
  // White stands when GetStatusString leaves the colour alone.
  qint32 colour = statuscolour::White;
  QString text = output.GetStatusString(colour);
  // A File/FTP output that could not connect holds a long message; the cell only points to it.
  if (output.outputType() == outputtype::FileFTP && output.Status() == 8) text = QStringLiteral("(Click for Details)");
  setCell(grid, row, 3, text);
  // Not null for a row inside the grid, since setCell has just made the cell if it was absent.
  QTableWidgetItem* cell = grid->item(row, 3);
  cell->setBackground(fromColourNumber(colour));
  // A background of 0 is black and needs white text. Any other gets 65793, which is 0x010101 and
  // so becomes QColor(1, 1, 1), nearly black.
  cell->setForeground(colour == 0 ? QColor(Qt::white) : fromColourNumber(65793));
}

void prepareGrid(QTableWidget* grid) {
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  // The height follows the font the grid has at this call: a text height of 16 pixels gives rows
  // of 20.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->setWordWrap(false);
  grid->setRowCount(0);
}
}  // namespace

// Adds columns as needed: asking for column 4 on a grid of three makes five. The alignment reaches
// the heading only, where 1 means left and any other value centres; cells keep their own.
void SetColumnProperties(QTableWidget* GridControl, int ColumnNumber, const QString& Caption, int ColumnWidth,
                         int ColumnAlignment) {
  if (!GridControl || ColumnNumber < 0) return;
  if (GridControl->columnCount() <= ColumnNumber) GridControl->setColumnCount(ColumnNumber + 1);
  // Widths are in twips, and 15 of them make one pixel at 96 dpi. Anything smaller counts as 0 and
  // hides the column, whose cells can still be read, as rowOf does with the type and number.
  const int width = ColumnWidth < 15 ? 0 : ColumnWidth;
  auto* heading = GridControl->horizontalHeaderItem(ColumnNumber);
  if (!heading) {
    heading = new QTableWidgetItem;
    GridControl->setHorizontalHeaderItem(ColumnNumber, heading);
  }
  heading->setText(Caption);
  const Qt::Alignment alignment = ColumnAlignment == 1 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
  heading->setTextAlignment(alignment);
  GridControl->setColumnHidden(ColumnNumber, width == 0);
  if (width > 0) GridControl->setColumnWidth(ColumnNumber, twipsToPixelsX(GridControl, width));
}

// Has to run before either list is filled, because setCell does not add columns. Running it again
// empties both grids. The width of each Information column is only a start, since Form_Resize lets
// the last column stretch.
void frmService::setUpGrids() {
  prepareGrid(grdOutputs_);
  grdOutputs_->setColumnCount(5);
  SetColumnProperties(grdOutputs_, 0, QStringLiteral("TypeRef"), 0, 1);
  SetColumnProperties(grdOutputs_, 1, QStringLiteral("TypeNumber"), 0, 1);
  SetColumnProperties(grdOutputs_, 2, QStringLiteral("Output"), 1000, 1);
  SetColumnProperties(grdOutputs_, 3, QStringLiteral("Status"), 2300, 1);
  SetColumnProperties(grdOutputs_, 4, QStringLiteral("Information"), 3000, 1);

  prepareGrid(grdItemInfo_);
  grdItemInfo_->setColumnCount(6);
  SetColumnProperties(grdItemInfo_, 0, QStringLiteral("TypeRef"), 0, 1);
  SetColumnProperties(grdItemInfo_, 1, QStringLiteral("Item"), 800, 1);
  SetColumnProperties(grdItemInfo_, 2, QStringLiteral("No."), 400, 1);
  SetColumnProperties(grdItemInfo_, 3, QStringLiteral("Type"), 800, 1);
  SetColumnProperties(grdItemInfo_, 4, QStringLiteral("Cart"), 600, 1);
  SetColumnProperties(grdItemInfo_, 5, QStringLiteral("Information"), 3000, 1);
}

// Rewrites the rows in place, by kind in kRowOrder and then by number from 1. With two DAB outputs
// and one Encoder, rows 0 and 1 hold DAB 1 and 2, and row 2 holds Encoder 1. A new kind needs an
// entry in kRowOrder to get rows.
void frmService::UpdateOutputList() {
  const cKIVService* s = ServiceInfo();
  if (!s) return;
  // Painting stops until the list is complete. A return added between here and the matching call
  // would leave the grid frozen.
  grdOutputs_->setUpdatesEnabled(false);
  const int total = s->TotalNumberOutputs();
  if (grdOutputs_->rowCount() != total) grdOutputs_->setRowCount(total);
  int row = 0;
  for (int type : kRowOrder) {
    // The check against total keeps the writes inside the grid if the counts by kind add up to
    // more than it.
    for (int n = 1; n <= s->OutputCount(type) && row < total; ++n, ++row) {
      setCell(grdOutputs_, row, 0, QString::number(type));
      setCell(grdOutputs_, row, 1, QString::number(n));
      const iKIVOutputPtr output = serviceOutput(*s, type, n);
      setCell(grdOutputs_, row, 2, output ? output->GetShortTypeDescription() : QString());
      if (output) writeStatus(grdOutputs_, row, *output);
      setCell(grdOutputs_, row, 4, output ? output->GetInformationString() : QString());
    }
  }
  grdOutputs_->setUpdatesEnabled(true);
}

// Touches the Status cell alone, which is cheaper than a refill. It relies on UpdateOutputList
// having made the row; an output without one is ignored.
void frmService::refreshOutputStatus(qint32 outputType, int outputNumber) {
  const cKIVService* s = ServiceInfo();
  const int row = rowOf(grdOutputs_, outputType, outputNumber);
  if (!s || row < 0) return;
  if (const iKIVOutputPtr output = serviceOutput(*s, outputType, outputNumber)) writeStatus(grdOutputs_, row, *output);
}

void frmService::outputUpdateProgress(qint32 outputType, int outputNumber, qint32 colour) {
  // A minimised window skips the status refresh below as well as the progress colour.
  if (isMinimised()) return;
  const int row = rowOf(grdOutputs_, outputType, outputNumber);
  if (row >= 0 && grdOutputs_->item(row, 2)) {
    QTableWidgetItem* cell = grdOutputs_->item(row, 2);
    // The progress colour goes on the Output cell, while the Status cell takes its colour from the
    // output's own status.
    cell->setBackground(fromColourNumber(colour));
    cell->setForeground(colour == statuscolour::White ? QColor(Qt::black) : fromColourNumber(65793));
  }
  refreshOutputStatus(outputType, outputNumber);
}

void frmService::UpdateItemsList() {
  cKIVService* s = ServiceInfo();
  if (!s) return;
  WriteDebugLine(QStringLiteral("Start frmService:UpdateItemsList"), 10, indent::In);
  const int itemSlots = cKIVService::kItemSlots;
  grdItemInfo_->setUpdatesEnabled(false);
  // The five extra rows are Current, Coming, Presenter, Show and Social. With three slots that
  // makes 11 rows: 0 to 2 previous, 3 current, 4 to 6 next, 7 coming, 8 to 10 text.
  grdItemInfo_->setRowCount(2 * itemSlots + 5);
  int row = 0;
  // Both helpers write at the shared row and then advance it, so the order of the calls below is
  // the order on screen. An empty item blanks its cells, which clears what an earlier item left
  // there.
  auto itemRow = [&](int kind, const QString& label, const QString& number, const PlayoutItemPtr& item) {
    setCell(grdItemInfo_, row, 0, QString::number(kind));
    setCell(grdItemInfo_, row, 1, label);
    setCell(grdItemInfo_, row, 2, number);
    setCell(grdItemInfo_, row, 3, item ? item->itemTypeDescription(1) : QString());
    setCell(grdItemInfo_, row, 4, item ? item->cartNumber : QString());
    setCell(grdItemInfo_, row, 5, item ? item->itemTitle : QString());
    ++row;
  };
  auto textRow = [&](const QString& label, const QString& type, const QString& cart, const QString& text) {
    // The text rows carry the same 0 as the Current row, so column 0 alone does not tell them
    // apart.
    setCell(grdItemInfo_, row, 0, QStringLiteral("0"));
    setCell(grdItemInfo_, row, 1, label);
    setCell(grdItemInfo_, row, 2, QStringLiteral("--"));
    setCell(grdItemInfo_, row, 3, type);
    setCell(grdItemInfo_, row, 4, cart);
    setCell(grdItemInfo_, row, 5, text);
    ++row;
  };
  // Counts down so that Previous 1 lands directly above the current item.
  for (int i = itemSlots; i >= 1; --i) itemRow(2, QStringLiteral("Previous"), QString::number(i), s->PreviousItem(i));
  // Kept for selectCurrentItemRow, and taken before itemRow moves on.
  currentItemRow_ = row;
  itemRow(0, QStringLiteral("Current"), QStringLiteral("--"), s->CurrentItem());
  for (int i = 1; i <= itemSlots; ++i) itemRow(1, QStringLiteral("Next"), QString::number(i), s->NextItem(i));
  itemRow(3, QStringLiteral("Coming"), QStringLiteral("--"), s->ComingSoonItem());
  const QString na = QStringLiteral("n/a");
  textRow(QStringLiteral("Presenter"), na, na, s->PresenterFullName + QStringLiteral(" (") + s->PresenterLoginName + QLatin1Char(')'));
  textRow(QStringLiteral("Show"), na, na, s->ShowTitle + QStringLiteral(" (") + s->ShowReference + QLatin1Char(')'));
  textRow(QStringLiteral("Social"), s->LastSocialReference, na, s->LastSocialPost);
  grdItemInfo_->setUpdatesEnabled(true);
  WriteDebugLine(QStringLiteral("Finish frmService:UpdateItemsList"), 10, indent::Out);
}

// Uses the row noted by the last UpdateItemsList; the range check covers a grid that has no such
// row.
void frmService::selectCurrentItemRow() {
  if (currentItemRow_ < 0 || currentItemRow_ >= grdItemInfo_->rowCount()) return;
  grdItemInfo_->selectRow(currentItemRow_);
  if (QTableWidgetItem* cell = grdItemInfo_->item(currentItemRow_, 1))
    grdItemInfo_->scrollToItem(cell, QAbstractItemView::PositionAtTop);
}

void frmService::cmdAddOutput_Click() {}

}  // namespace kestrune
