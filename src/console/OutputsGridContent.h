#pragma once
// What the service window's outputs grid shows, computed without the grid: one row per output,
// kind by kind in the grid's order, and the text and colours of an output's status cell and of
// its Output cell during an update. Colours are colour numbers (red in the low byte, blue in the
// high byte) as the outputs report them.
#include <QString>
#include <array>
#include <vector>

#include "service/cKIVService.h"

namespace kestrune {

namespace gridcolour {
constexpr qint32 Black = 0;
constexpr qint32 NearBlack = 65793;  // red, green and blue 1: text on a coloured cell
}  // namespace gridcolour

struct GridCellText {
  QString text;
  qint32 back = 0;
  qint32 fore = 0;
};

struct OutputGridRow {
  int type = 0;
  int number = 0;
  QString output;  // the short type description
  GridCellText status;
  QString information;
};

namespace outputsgrid {

// The grid's columns.
constexpr int kTypeColumn = 0;
constexpr int kNumberColumn = 1;
constexpr int kOutputColumn = 2;
constexpr int kStatusColumn = 3;
constexpr int kInformationColumn = 4;
constexpr int kColumns = 5;

// The kinds in the order of the grid's rows (which is not the order the outputs start in).
constexpr std::array<int, 9> kRowOrder = {outputtype::DAB,     outputtype::Encoder,  outputtype::KIVRelay,
                                          outputtype::Twitter, outputtype::Facebook, outputtype::HTTP,
                                          outputtype::Serial,  outputtype::FileFTP,  outputtype::Custom};

// Every output of the service, in row order; within a kind by output number.
std::vector<OutputGridRow> rows(const cKIVService& service);

// An output's status cell: its status text (for a File/FTP output that could not connect, a
// pointer to the long message the user can open) on its status colour, or on `forcedColour` when
// `forceColour` is set; white text on black, near-black on anything else.
GridCellText statusCell(int type, const iKIVOutput& output, bool forceColour = false, qint32 forcedColour = 0);

// The Output cell's text colour on one of the update-progress backgrounds (yellow while the
// output is prepared and updated, green once updated, white when finished).
qint32 progressTextColour(qint32 background);

}  // namespace outputsgrid
}  // namespace kestrune
