#pragma once
// The audio browser control: a search box over the cart store, the list of the carts found and,
// in view mode 1, the current cart's details. The user picks a cart with a double click or
// Enter. The control knows carts by their library reference (AudioBrowserModel).
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "playout/AudioBrowserModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace kestrune {

class uAudioBrowser : public QWidget {
  Q_OBJECT

 public:
  // How long the list waits for more typing before it follows the search text.
  static constexpr int kSearchDelayMs = 250;

  explicit uAudioBrowser(QWidget* parent = nullptr);

  bool OptionFlag1() const { return model_.OptionFlag1; }
  void setOptionFlag1(bool on) { model_.OptionFlag1 = on; }
  bool OptionFlag2() const { return model_.OptionFlag2; }
  void setOptionFlag2(bool on) { model_.OptionFlag2 = on; }
  bool MiniBrowserMode() const { return model_.MiniBrowserMode; }
  void setMiniBrowserMode(bool on);
  int ViewMode() const { return model_.viewMode(); }
  // Modes 1 to 3 (AudioBrowserModel); a change is reported with ViewModeChanged.
  void setViewMode(int mode);

  CartStore* cartStore() const { return model_.cartStore(); }
  void setCartStore(CartStore* store);
  // The directory of users the browser may ask about rights; this program has none.
  QObject* DirectoryUser() const { return directoryUser_; }
  void setDirectoryUser(QObject* directory) { directoryUser_ = directory; }

  void StartBrowser();
  void StopBrowser();
  void RefreshView();

  // The reference of the current cart ("" without one); writing one makes its cart current.
  QString HDReference() const { return model_.currentReference(); }
  void setHDReference(const QString& reference);

  // True while a search waits to run (the user is typing).
  bool ActivityRunning() const { return searchTimer_.isActive(); }
  void StopActivity() { searchTimer_.stop(); }

  bool SaveBrowserSettings(const QString& application, const QString& section) const {
    return model_.saveSettings(application, section);
  }

  const AudioBrowserModel& model() const { return model_; }
  QLineEdit* searchBox() const { return txtSearch_; }
  QTreeWidget* list() const { return lstCarts_; }
  QComboBox* viewModeList() const { return cboViewMode_; }
  QLabel* detailsLabel() const { return lblDetails_; }

 signals:
  void ViewModeChanged(int mode);
  // The user picked the cart of that reference.
  void ItemChosen(const QString& reference);
  // The cart of that reference became current ("" when none is).
  void ItemSelected(const QString& reference);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void runSearch();
  void showRows();
  void showDetails();
  void applyViewMode();
  void currentRowChanged();
  void choose();

  AudioBrowserModel model_;
  QPointer<QObject> directoryUser_;
  QTimer searchTimer_;
  QLineEdit* txtSearch_;
  QComboBox* cboViewMode_;
  QTreeWidget* lstCarts_;
  QLabel* lblDetails_;
  QLabel* lblCount_;
  bool filling_ = false;
};

}  // namespace kestrune
