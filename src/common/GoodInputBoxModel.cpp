/*
 * Keeps the input box's choices in shown order and turns the selected rows into an answer text.
 * The mode is worked out from the public flags on each call, so setMode must come before
 * setChoices: entries are sorted once, when they are stored, and a later mode change does not
 * reorder them. Answers are built separately from the cancel state, which changes only through
 * accept and cancel.
 */
#include "common/GoodInputBoxModel.h"

#include <algorithm>

namespace kestrune {

int GoodInputBoxModel::mode() const {
  if (ReturnCombo) return inputmode::Combo;
  if (ReturnList) return inputmode::List;
  if (ReturnSortedList) return inputmode::SortedList;
  if (ReturnMultiList) return inputmode::MultiList;
  if (ReturnSortedMultiList) return inputmode::SortedMultiList;
  if (ReturnMultiListNonSel) return inputmode::SingleChoiceList;
  return inputmode::Text;
}

// A number outside the known modes, such as 9, clears all six flags, so mode() then reports Text.
void GoodInputBoxModel::setMode(int m) {
  ReturnCombo = m == inputmode::Combo;
  ReturnList = m == inputmode::List;
  ReturnSortedList = m == inputmode::SortedList;
  ReturnMultiList = m == inputmode::MultiList;
  ReturnSortedMultiList = m == inputmode::SortedMultiList;
  ReturnMultiListNonSel = m == inputmode::SingleChoiceList;
  ReturnText = !(ReturnCombo || ReturnList || ReturnSortedList || ReturnMultiList || ReturnSortedMultiList ||
                 ReturnMultiListNonSel);
}

bool GoodInputBoxModel::isListMode(int m) {
  return m == inputmode::MultiList || m == inputmode::SortedMultiList || m == inputmode::SingleChoiceList;
}

bool GoodInputBoxModel::isSortedMode(int m) { return m == inputmode::SortedList || m == inputmode::SortedMultiList; }

void GoodInputBoxModel::setChoices(const QStringList& choices, const std::vector<int>& data) {
  entries_.clear();
  // A short data list is filled up with positions: choices "b", "a" with data {7} give b 7 and a
  // 2.
  for (int i = 0; i < choices.size(); ++i)
    entries_.push_back(Entry{choices[i], i < static_cast<int>(data.size()) ? data[i] : i + 1, i});
  if (isSortedMode(mode()))
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
}

int GoodInputBoxModel::rowOfSource(int source) const {
  for (size_t r = 0; r < entries_.size(); ++r)
    if (entries_[r].source == source) return static_cast<int>(r);
  return -1;
}

QString GoodInputBoxModel::answerForRows(const std::vector<int>& rows) const {
  std::vector<int> sorted(rows);
  std::sort(sorted.begin(), sorted.end());
  const int m = mode();
  if (m == inputmode::SingleChoiceList) return QString::number(sorted.empty() ? 0 : sorted.front() + 1);
  QStringList parts;
  for (int r : sorted) {
    if (r < 0 || r >= static_cast<int>(entries_.size())) continue;
    // Data numbers are fixed before sorting, so they still identify the caller's choice; r + 1
    // names only the shown row.
    parts << QString::number(m == inputmode::SortedMultiList ? entries_[r].data : r + 1);
  }
  return parts.join(QLatin1Char(','));
}

void GoodInputBoxModel::accept(const QString& answer) {
  cancelled_ = false;
  tag_ = answer;
}

void GoodInputBoxModel::cancel() {
  cancelled_ = true;
  tag_.clear();
}

bool GoodInputBoxModel::editAllowed(const QString& before, const QString& after, int maxLength) {
  if (maxLength <= 0 || after.size() <= maxLength) return true;
  // Past this line `after` is shorter than `before`, which keeps the index into `before` below in
  // range.
  if (after.size() >= before.size()) return false;
  // Over the limit: only a removal may pass (the result is `before` with one stretch cut out).
  qsizetype head = 0;
  while (head < after.size() && after[head] == before[head]) ++head;
  // With limit 3, "abcdef" to "abef" has head 2 and tail "ef", which also ends `before`, so it
  // passes; "abxf" leaves "xf" and is refused.
  const qsizetype tail = after.size() - head;
  return QStringView(before).right(tail) == QStringView(after).right(tail);
}

// With count 3, index 3 selects row 2 when the array starts at 1, but nothing when it starts at 0.
int GoodInputBoxModel::preselectedRow(int lowerBound, int defaultIndex, int count) {
  if (lowerBound == 1 && defaultIndex >= 1 && defaultIndex <= count) return defaultIndex - 1;
  if (lowerBound == 0 && defaultIndex >= 0 && defaultIndex <= count - 1) return defaultIndex;
  return -1;
}

// For a 0-based array "none chosen" becomes -1, since 0 is its first entry.
int GoodInputBoxModel::chosenIndex(int lowerBound, int n) { return lowerBound == 0 ? n - 1 : n; }

}  // namespace kestrune
