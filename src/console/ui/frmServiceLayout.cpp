// Places the service window's controls whenever the window changes size: the name strip and the
// Settings button along the top, the items grid and the outputs grid side by side sharing the
// width left of the Add Output and Force Update buttons, the status bar along the bottom. The
// window was designed in twips; the steps below keep its proportions at the screen's resolution.
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "console/ui/frmService.h"
#include "widgets/DialogMetrics.h"

namespace kestrune {

void frmService::Form_Resize() {
  if (!content_ || isMinimised()) return;
  auto px = [this](int twips) { return twipsToPixelsX(this, twips); };
  auto py = [this](int twips) { return twipsToPixelsY(this, twips); };
  const int width = content_->width();
  const int height = content_->height();
  if (width <= px(1000) || height <= py(2000)) return;

  // The three buttons share one width, so the disabled notice ends just left of them.
  const int buttonWidth = std::max(
      {cmdSettings_->sizeHint().width(), cmdAddOutput_->sizeHint().width(), cmdForceUpdate_->sizeHint().width()});
  cmdSettings_->setGeometry(width - px(60) - buttonWidth, py(60), buttonWidth, cmdSettings_->sizeHint().height());
  const int stripHeight = std::max(cmdSettings_->height(), lblStationName_->sizeHint().height());
  picStatus_->setGeometry(px(60), py(60), std::max(0, cmdSettings_->x() - px(60) - px(60)), stripHeight);
  lblServiceNameDesc_->setGeometry(0, 0, px(700), stripHeight);
  lblStationName_->setGeometry(px(720), 0, std::max(0, picStatus_->width() - px(60) - px(720)), stripHeight);

  const int statusHeight = StatusBar1_->isHidden() ? 0 : StatusBar1_->sizeHint().height();
  StatusBar1_->setGeometry(0, height - statusHeight, width, statusHeight);
  pnlServiceDisabled_->setGeometry(px(60), py(60), std::max(0, cmdSettings_->x() - px(90)),
                                   std::max(0, height - statusHeight - py(90)));

  // The main area keeps its place below the name strip and takes the rest of the window.
  const int mainTop = std::max(py(480), picStatus_->geometry().bottom() + py(60));
  picMain_->setGeometry(px(60), mainTop, std::max(0, width - 2 * px(60)),
                        std::max(0, height - statusHeight - mainTop - py(90)));
  const int gridTop = std::max(py(300), lblItemsInfoDesc_->sizeHint().height());
  const int x = picMain_->width() - buttonWidth;
  cmdAddOutput_->setGeometry(x, gridTop, buttonWidth, cmdAddOutput_->sizeHint().height());
  // Two grids 60 twips apart in the width left of the buttons; halves round to even.
  const int gridWidth = std::max(0, static_cast<int>(std::nearbyint((x - px(60)) / 2.0)));
  const int gridHeight = std::max(0, picMain_->height() - gridTop);
  lblItemsInfoDesc_->setGeometry(0, 0, gridWidth, gridTop);
  grdItemInfo_->setGeometry(0, gridTop, gridWidth, gridHeight);
  grdOutputs_->setGeometry(grdItemInfo_->x() + gridWidth + px(60), gridTop, gridWidth, gridHeight);
  lblOutputsDesc_->setGeometry(grdOutputs_->x(), 0, gridWidth, gridTop);
  const int forceHeight = cmdForceUpdate_->sizeHint().height();
  cmdForceUpdate_->setGeometry(x, grdItemInfo_->y() + gridHeight - py(30) - forceHeight, buttonWidth, forceHeight);

  stretchLastColumn(grdOutputs_);
  stretchLastColumn(grdItemInfo_);
  if (!pnlServiceDisabled_->isHidden()) pnlServiceDisabled_->raise();
}

// The last visible column takes what the columns before it leave of the grid's width (15 twips of
// grid line each, hidden ones too); it becomes 0 wide, and hidden, when less is left. The column
// that was stretched once stays the one stretched, so that it comes back when the window grows
// again instead of the stretch moving on to the column before it.
void frmService::stretchLastColumn(ServiceGrid* grid) {
  const int columns = grid->columnCount();
  if (columns == 0) return;
  int last = grid->property("stretchedColumn").isValid() ? grid->property("stretchedColumn").toInt() : -1;
  if (last < 0 || last >= columns) {
    last = 0;
    for (int c = columns - 1; c >= 0; --c) {
      if (columnWidthTwips(grid, c) > 0) {
        last = c;
        break;
      }
    }
    grid->setProperty("stretchedColumn", last);
  }
  int used = 0;
  for (int c = 0; c < last; ++c) used += columnWidthTwips(grid, c) + 15;
  // The room inside the grid's frame, less the vertical scroll bar when the rows need one.
  int room = grid->width() - 2 * grid->frameWidth();
  const int rowsHeight =
      grid->rowCount() * grid->verticalHeader()->defaultSectionSize() + grid->horizontalHeader()->sizeHint().height();
  if (rowsHeight > grid->height() - 2 * grid->frameWidth()) room -= grid->verticalScrollBar()->sizeHint().width();
  const int dpi = grid->logicalDpiX();
  const int roomTwips = dpi > 0 ? room * 1440 / dpi : 0;
  const QTableWidgetItem* heading = grid->horizontalHeaderItem(last);
  SetColumnProperties(grid, last, heading ? heading->text() : QString(), roomTwips - used, 1);
}

}  // namespace kestrune
