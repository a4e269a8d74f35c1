#pragma once
// The two grids of the service window (outputs and items): a table whose horizontal header is the
// heading row, so that grid row r (1-based, as the window's routines count) is table row r - 1.
// Cells are created on first write; colours are set per cell as colour numbers. The outputs grid
// keeps its cells' own colours visible on the selected row and marks the row with a frame.
// Nothing here paints by itself. A cell's text and colours are written at once, but it is
// repainted only at the window's pace (kServiceWindowPaceMs): at each step the cells written since
// the last one are compared with what they last showed (at the step before, or in a paint that
// came between), and only those that look different are repainted. An output's cell that goes
// yellow, green and white within one step, or a refill that writes what a cell already shows,
// costs no painting at all.
#include <QColor>
#include <QHash>
#include <QSet>
#include <QTableWidget>
#include <utility>

namespace kestrune {

class FramePacer;

// A service window shows what changed at most ten times a second (and never more often than its
// screen draws): its texts are read, not watched move, and a playout system's burst of lines then
// costs a few repaints a second instead of one for every line. A change after a quiet spell is
// shown at once, and one within a burst follows the first line a step later, or two steps after
// the last showing at most.
constexpr int kServiceWindowPaceMs = 100;

// The colour of a colour number (0x00BBGGRR).
QColor colourOfNumber(qint32 colour);

class ServiceGrid : public QTableWidget {
  Q_OBJECT

 public:
  explicit ServiceGrid(QWidget* parent = nullptr, bool keepCellColoursWhenSelected = false);

  // Grid rows including the heading row (so an empty grid has 1).
  int gridRows() const { return rowCount() + 1; }
  // Sets the number of grid rows (at least 1, the heading row). Rows beyond those kept start empty.
  void setGridRows(int rows);
  // Drops every data row and makes `rows` rows again, all empty with default colours.
  void recreateRows(int rows);

  // Writes the text only when it differs, so an unchanged cell is neither touched nor repainted.
  void setCellText(int gridRow, int column, const QString& text);
  // The same for a caller that knows the cell shows another text (it keeps what it wrote).
  void replaceCellText(int gridRow, int column, const QString& text);
  QString cellText(int gridRow, int column) const;
  void setCellColours(int gridRow, int column, qint32 back, qint32 fore);
  // A cell's colours as colour numbers; -1 while the cell has the grid's default colour.
  qint32 cellBackColour(int gridRow, int column) const;
  qint32 cellForeColour(int gridRow, int column) const;

  // The current row as a grid row; 0 (the heading row) when no data row is current.
  int currentGridRow() const { return currentRow() + 1; }
  // Makes the grid row current with column 0 and selects the whole row; the heading row (0) or
  // an empty grid selects nothing.
  void selectGridRow(int gridRow);
  // The row a refill selects again: the one remembered, taken as 1 when it was 0 and as the last
  // row when it lies beyond it; 0 when the grid has no data row.
  static int restoredRow(int rememberedRow, int gridRows);

  // The first data row whose columns 0 and 1 read as these numbers (as the run time's Val reads
  // them); 0 when there is none.
  int findRow(int column0Value, int column1Value) const;

  // The width a column needs to show its heading and its longest text whole, as the grid paints
  // them (margins and grid line included).
  int widthForTexts(int column) const;

 protected:
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QTableWidgetItem* cellAt(int gridRow, int column);
  // A cell was written: it is looked at again at the next step of the window's pace.
  void written(int row, int column);
  void repaintChanged();
  // The cells written since the last step that a paint of `region` shows as they are now; one
  // painted only in part is repainted whole at the next step.
  void notePainted(const QRegion& region);
  void forgetLooks();

  struct Look {
    QString text;
    qint32 back = -1;
    qint32 fore = -1;
    bool operator==(const Look&) const = default;
  };
  Look lookOf(int row, int column) const;

  // Every line moves the items grid's rows, so its columns are measured again each time: the
  // width of each text in the grid's font is kept (a title shows on many lines in turn).
  int textWidth(const QString& text) const;
  mutable QHash<QString, int> textWidths_;
  mutable QHash<QString, int> cellWidths_;                     // a cell with that text, as the style measures it
  mutable QHash<int, std::pair<QString, int>> headingWidths_;  // by column: the heading and its width
  // The first row of each pair of key values (columns 0 and 1), made again after a key cell or the
  // number of rows changed: progress events look an output's row up four times per update.
  mutable QHash<std::pair<double, double>, int> keyRows_;  // as Val reads them
  mutable bool keyRowsKnown_ = false;

  QSet<qint64> written_;       // cells (row << 16 | column) written since the last step
  QHash<qint64, Look> looks_;  // how those cells look on the screen, as far as a step or a paint saw
  FramePacer* repaint_ = nullptr;
};

// Sets a grid column's heading, width (twips; below 15 hides the column) and alignment (1: left,
// vertically centred; anything else centred).
void SetColumnProperties(QTableWidget* GridControl, int ColumnNumber, const QString& Caption, int ColumnWidth,
                         int ColumnAlignment);
// A column's width in twips (0 while hidden).
int columnWidthTwips(const QTableWidget* grid, int column);

}  // namespace kestrune
