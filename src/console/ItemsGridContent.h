#pragma once
// What the service window's items grid shows, computed without the grid: in time order the
// previous items (the oldest at the top), the current item, the next items, the coming-soon item,
// then the presenter, the show and the last social post, one row each.
#include <QString>
#include <array>
#include <vector>

namespace kestrune {

class cKIVService;

namespace itemsgrid {

// The grid's columns: row kind (hidden), label, slot number, type, cart, information.
constexpr int kColumns = 6;

// The row kinds of column 0.
constexpr int kCurrentRow = 0;
constexpr int kNextRow = 1;
constexpr int kPreviousRow = 2;
constexpr int kComingRow = 3;

struct Content {
  // The cells of the data rows; rows[0] is the grid's row 1 (row 0 is the heading row).
  std::vector<std::array<QString, kColumns>> rows;
  // The grid row of the "Current" line: numberItems + 1.
  int currentItemRow = 0;
};

// The rows for `numberItems` previous and next slots each: 2 x numberItems + 5 data rows.
// Reading the coming-soon item creates it when the service has none yet.
Content rows(cKIVService& service, int numberItems);

}  // namespace itemsgrid
}  // namespace kestrune
