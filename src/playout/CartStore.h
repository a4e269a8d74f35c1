#pragma once
// The cart store: the playout system's audio library, one SQLite database (Qt SQL) in the playout
// data folder with one row per cart (docs/item-text-form.md gives the schema). Carts are looked
// up by cart number or by library reference.
#include <QString>
#include <memory>
#include <vector>

class QWidget;

#include "playout/CartLibrary.h"
#include "playout/PlayoutCart.h"

namespace kestrune {

class AudioSettingsInterface;

class CartStore {
 public:
  // Look-up options.
  static constexpr int kByCartNumber = -1;
  static constexpr int kByLibraryReference = 3;
  // Look-up status codes.
  static constexpr int kFound = 0;
  static constexpr int kNotFound = 1;
  static constexpr int kBadOptions = 2;
  static constexpr int kStoreClosed = 3;
  static constexpr int kQueryFailed = 4;
  // Export status codes (besides the look-up codes).
  static constexpr int kNoAudio = 5;      // the cart has no audio file that can be read
  static constexpr int kWriteFailed = 6;  // the archive could not be written

  static QString fileName() { return QStringLiteral("Carts.sqlite"); }
  // The database of the program: the data folder of the general interface + "/Carts.sqlite".
  static QString defaultPath();
  // True when the SQLite driver of Qt SQL is installed.
  static bool driverAvailable();

  // Opens the database, creating the file and its table when they are missing.
  explicit CartStore(const QString& databasePath = defaultPath());
  ~CartStore();
  CartStore(const CartStore&) = delete;
  CartStore& operator=(const CartStore&) = delete;

  // Closes the database and opens the one at `databasePath` (after the data folder moved).
  bool reopen(const QString& databasePath);

  bool isOpen() const;
  QString lastError() const;
  QString path() const;

  // The cart for a cart number (options -1) or a library reference (options 3), or none.
  // `status` receives one of the status codes above.
  PlayoutCartPtr lookup(const QString& key, int options, int* status = nullptr) const;
  // The carts whose number, library reference, title or one of whose artists holds the text
  // (without regard to case; an empty text finds every cart), by cart number, at most `limit`;
  // carts that hold no audio (TotalLength below 0) only `withoutAudio`. `more` is set when
  // further carts would have been found.
  std::vector<PlayoutCartPtr> search(const QString& text, int limit, bool withoutAudio = true,
                                     bool* more = nullptr) const;
  // The number of the category of that name: the lowest CategoryNumber of the carts whose
  // CategoryInfo is the name (without regard to case); 0 when no cart has it.
  qint32 categoryNumber(const QString& categoryName) const;
  // Adds the cart, or replaces the stored cart of the same number.
  bool store(const PlayoutCart& cart);
  bool remove(const QString& cartNumber);
  int count() const;

  // Cart numbers as users type them: one to ten ASCII letters or digits. The mask's trimmed
  // length is the longest number (the index is kept for the callers' form).
  static QString CartNumberMask(int index = 0);
  static bool IsValidCartNumber(const QString& number);
  // The full path of the cart's audio file; "" when there is no such cart or it has no audio file.
  // `options` as for lookup().
  QString CartFileName(const QString& key, int options = kByCartNumber) const;
  // Writes an archive (zip) of the cart to `archiveFileName`: its audio file, its pictures that
  // exist, and its details as "Cart.xml". Nothing but that one file is written. False, with
  // `status`, when the cart is missing, its audio file cannot be read or the archive cannot be
  // written. `owner` is kept for the callers' form.
  bool ExportCart(QWidget* owner, const QString& number, const QString& archiveFileName, int* status = nullptr) const;

  // The audio settings the playout system gave the store (not owned; none at first).
  AudioSettingsInterface* AudioSettings() const;
  void setAudioSettings(AudioSettingsInterface* settings);
  // The store's cart library, or none while the store is not open.
  const CartLibrary* Library() const;

  // The SQL that creates the table (the documented schema).
  static QString schemaSql();

  // The program-wide cart store; none until start-up has created it.
  static CartStore* current();
  static void setCurrent(CartStore* store);  // not owned

 private:
  void openAt(const QString& databasePath);
  void closeDatabase();
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace kestrune
