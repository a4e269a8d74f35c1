#pragma once
// What the manual entry window (frmManualKIV) does, without the window: the fields the user
// fills, the page that decides what OK sends, the command lines built from them (the same lines a
// playout system sends over the controller link), the cart look-up, the library items dropped on
// the window and the result of browsing for a cart.
#include <QString>
#include <QStringList>
#include <array>

#include "playout/PlayoutItem.h"

namespace kestrune {

class CartStore;

class ManualEntryModel {
 public:
  // Pages: 0 presenter and show, 1 the coming-soon item, 2 the next item, 3 the current item.
  static constexpr int kPageShowInfo = 0;
  static constexpr int kPageComingUp = 1;
  static constexpr int kPageNext = 2;
  static constexpr int kPageNow = 3;
  static constexpr int kArtists = 3;
  // The first word of the text that the playout system's audio library drags.
  static constexpr const char* kLibraryItemWord = "!KRHardDiskItem";
  // The category of adverts in the cart library.
  static constexpr const char* kAdvertCategory = "Com";

  // The item types the user can choose, in list order (song first).
  static const std::array<qint32, 7>& itemTypes();
  // An item type's entry text (its code word: "SONG", "JINGLE", ...).
  static QString itemTypeText(qint32 type);

  // The fields, as typed.
  QString cartNumber;
  QString itemName;
  std::array<QString, kArtists> artist;  // artists 1 to 3
  qint32 itemType = itemtype::kSong;
  QString notes;
  QString presenterReference;
  QString presenterFullname;
  QString showReference;
  QString showTitle;

  int page = kPageNow;

  // The store carts are looked up in (not owned; none: no cart is ever found).
  const CartStore* store = nullptr;

  // The lines OK hands to the service window, in order: on page 0 the presenter line and the show
  // line, on an item page one line with the item text. Every typed value is escaped, so whatever
  // the user types stays one value of one line.
  QStringList okLines() const;
  QString presenterLine() const;
  QString showLine() const;
  // The item of an item page: type, now as its time stamp, the cart number when the box holds a
  // number above 0 or the number of a cart in the store (with the lengths of the store's cart of
  // that number), and the typed texts that are not blank.
  PlayoutItemPtr item() const;

  // Empties every field; the item type goes back to song.
  void clear();

  // Fills the item name, first artist, notes and item type from the cart whose number the box
  // holds (as typed). True when a cart was found; else nothing changes.
  bool readCartsDetails();
  // The item type that goes with a cart category.
  qint32 typeForCategory(qint32 category) const;

  // May a dragged text be dropped: a library item whose "Reference" is a number above 0.
  static bool isDroppable(const QString& text);
  // A dropped text: a library item whose reference the store knows puts that cart's number into
  // the cart number box. True when it did; the caller then reads the cart's details.
  bool drop(const QString& text);

  // What the audio browser returned: unless cancelled, a reference that is not blank becomes the
  // cart number (the number of the store's cart of that library reference, else the reference
  // itself). True when the cart number changed hands.
  bool browsed(bool cancelled, const QString& reference);

  // Ctrl+Tab: page 1 goes to page 0, any other page to page 1.
  void ctrlTab() { page = page == kPageComingUp ? kPageShowInfo : kPageComingUp; }
};

}  // namespace kestrune
