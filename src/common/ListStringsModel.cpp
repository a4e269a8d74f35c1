/*
 * Edits a separator-joined text as a list of rows. LoadList cuts the text into quoted entries;
 * add, select and remove change them through the shared selection and entry box; ok strips the
 * quotes and joins the entries into ReturnStringList. The separator kept by LoadList is the one ok
 * joins with, so ok has to run before unload.
 */
#include "common/ListStringsModel.h"

#include <algorithm>

namespace kestrune {

void ListStringsModel::LoadList(const QString& sList, const QString& sSeparator) {
  entries_.clear();
  selected_ = -1;
  ReturnStringList.clear();
  Cancelled = false;
  separator_ = sSeparator;
  if (sList.isEmpty() || separator_.isEmpty()) return;
  for (const QString& piece : sList.split(separator_, Qt::KeepEmptyParts, Qt::CaseSensitive)) entries_ << quoted(piece);
}

bool ListStringsModel::addEnabled() const { return !entryText.trimmed().isEmpty(); }

bool ListStringsModel::add() {
  if (entryText.trimmed().isEmpty()) return false;
  const QString entry = quoted(entryText);
  for (const QString& e : entries_)
    if (e.compare(entry, Qt::CaseInsensitive) == 0) return false;  // the text stays in the box
  entries_ << entry;
  // This refills the entry box from the selected row, so the box can be emptied only afterwards.
  select(selected_);
  entryText.clear();
  return true;
}

void ListStringsModel::select(int row) {
  selected_ = row >= 0 && row < entries_.size() ? row : -1;
  if (selected_ >= 0) entryText = unquoted(entries_[selected_]);
}

void ListStringsModel::remove() {
  if (selected_ < 0) return;
  const int i = selected_;
  entries_.removeAt(i);
  selected_ = -1;
  // Removing row 2 of three leaves rows 0 and 1, so 2 is clamped to 1.
  if (!entries_.isEmpty()) selected_ = std::clamp(i, 0, static_cast<int>(entries_.size()) - 1);
  select(selected_);
}

void ListStringsModel::ok() {
  QString result;
  for (const QString& e : entries_) result += unquoted(e) + separator_;
  // Drops the separator after the last entry: "a;b;" becomes "a;b".
  if (!result.isEmpty()) result.chop(separator_.size());
  ReturnStringList = result;
  Cancelled = false;
}

void ListStringsModel::cancel() {
  Cancelled = true;
  ReturnStringList.clear();
}

void ListStringsModel::unload() { separator_.clear(); }

}  // namespace kestrune
