#pragma once
// What the list editor does, apart from its widgets: the list of entries (each held between
// double quotes, so outer blanks stay visible), the entry being typed, adding without duplicates,
// removing, taking an entry back into the entry box, and the separator round trip.
#include <QString>
#include <QStringList>

namespace kestrune {

class ListStringsModel {
 public:
  // The edited list after OK, entries joined with the separator; "" otherwise.
  QString ReturnStringList;
  // True after Cancel or the close box, false after LoadList and after OK.
  bool Cancelled = false;

  // Fills the list: `sList` split at every `sSeparator` (case-sensitive; two in a row give an
  // empty entry). An empty text or separator leaves the list empty.
  void LoadList(const QString& sList, const QString& sSeparator);

  const QStringList& entries() const { return entries_; }  // as shown, between double quotes
  int selected() const { return selected_; }

  // The entry box.
  QString entryText;
  bool addEnabled() const;  // and Add is then the default button instead of OK
  bool removeEnabled() const { return selected_ >= 0; }

  // Appends the entry box's text unless it is blank or already listed (without regard to case);
  // then empties the entry box. Returns true when the entry was added.
  bool add();
  // Selects row `row` (-1: none); a selected entry is put into the entry box without its quotes.
  void select(int row);
  // Removes the selected entry and selects the one that moved into its place, or the new last one.
  void remove();

  void ok();
  void cancel();  // also the close box
  void unload();  // the separator is forgotten

  static QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
  static QString unquoted(const QString& entry) { return entry.mid(1, entry.size() - 2); }

 private:
  QStringList entries_;
  int selected_ = -1;
  QString separator_;
};

}  // namespace kestrune
