#pragma once
// What the audio browser control (uAudioBrowser) does, without the widget: it searches the cart
// store, keeps the list of carts found and the current one, and knows each cart by its library
// reference (the "HD reference"; a cart without one by its cart number).
#include <QString>
#include <QStringList>
#include <vector>

#include "playout/PlayoutCart.h"

namespace kestrune {

class CartStore;

class AudioBrowserModel {
 public:
  // At most this many carts are listed; a longer result asks for a narrower search.
  static constexpr int kMaxRows = 500;
  // View modes: 1 the list with the current cart's details below it, 2 a compact list, 3 the
  // list with every column.
  static constexpr int kViewDetails = 1;
  static constexpr int kViewCompact = 2;
  static constexpr int kViewList = 3;
  enum class Column { Number, Title, Artist, Reference, Length, Category };

  // The store searched (not owned; none: nothing is found).
  CartStore* cartStore() const { return store_; }
  void setCartStore(CartStore* store);

  // OptionFlag1: the list follows the search text while it is typed (else on Enter).
  // OptionFlag2: carts that hold no audio are listed too.
  bool OptionFlag1 = false;
  bool OptionFlag2 = false;
  // The compact look of the control: no line counting the carts found.
  bool MiniBrowserMode = false;

  // Browsing: start lists the carts of the search text; stop empties the list.
  void start();
  void stop();
  bool started() const { return started_; }

  QString searchText() const { return searchText_; }
  void setSearchText(const QString& text) { searchText_ = text; }
  // Runs the search again; the current cart stays current when it is still found.
  void refresh();

  const std::vector<PlayoutCartPtr>& rows() const { return rows_; }
  bool more() const { return more_; }  // the list was cut at kMaxRows
  // "3 carts", "1 cart", "No carts found", "The first 500 carts: narrow the search".
  QString countText() const;

  // The current row, -1 for none. setCurrent is true when the current row changed.
  int current() const { return current_; }
  bool setCurrent(int row);
  PlayoutCartPtr currentCart() const;
  // The reference of the current cart, "" without one.
  QString currentReference() const;
  // Makes the cart of that reference (a library reference or a cart number) current. A cart that
  // is not in the list but in the store is listed by searching for its cart number; an unknown
  // reference leaves no cart current. True when a cart is current afterwards.
  bool setReference(const QString& reference);
  static QString referenceOf(const PlayoutCart& cart);

  int viewMode() const { return viewMode_; }
  // Modes 1 to 3; true when the mode changed (any other mode changes nothing).
  bool setViewMode(int mode);
  static std::vector<Column> columns(int viewMode);
  static QString columnTitle(Column column);
  static QString cellText(const PlayoutCart& cart, Column column);
  // The current cart's details, one "name: value" line each (mode 1 shows them).
  QStringList details() const;

  // The settings kept between runs: DWORD "ViewMode", texts "SearchText" and "HDReference" under
  // HKEY_CURRENT_USER "Software\Kestrune\" + application + "\" + section.
  static QString settingsKey(const QString& application, const QString& section);
  bool saveSettings(const QString& application, const QString& section) const;

 private:
  void select(const QString& reference);

  CartStore* store_ = nullptr;
  bool started_ = false;
  QString searchText_;
  std::vector<PlayoutCartPtr> rows_;
  bool more_ = false;
  int current_ = -1;
  int viewMode_ = kViewCompact;
};

}  // namespace kestrune
