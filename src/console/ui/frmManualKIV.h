#pragma once
// The manual entry window ("Update KIV"): the user types the current, next or coming-soon item,
// or the presenter and the show, for one service, and OK hands the service window the same lines
// a playout system would send (ManualEntryModel builds them). One window exists at a time; it is
// modeless, owned by the main window and stays in front. It keeps nothing between uses.
#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>

#include "console/ManualEntryModel.h"
#include "console/ServiceConsole.h"  // complete for the QPointer member

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QFrame;

namespace kestrune {

class KeyPreview;
class ManualPageStrip;

class frmManualKIV : public QDialog {
  Q_OBJECT

 public:
  // How often a Browse looks whether the audio browser has been put away.
  static constexpr int kBrowsePollMs = 10;

  // The open window, or none (also while one is on its way out).
  static frmManualKIV* instance();
  // The open window, else a new one (loaded, not yet shown) owned by `owner`.
  static frmManualKIV* load(QWidget* owner);

  ~frmManualKIV() override;

  // The service window that receives the lines; the opener sets it, the window never changes it.
  ServiceConsole* UpdateService() const { return updateService_; }
  void setUpdateService(ServiceConsole* service) { updateService_ = service; }
  // The presenter and show boxes, as the opener fills them from the service.
  void presetShowInfo(const QString& presenterFullname, const QString& presenterReference, const QString& showReference,
                      const QString& showTitle);
  // Shown without waiting.
  void showModeless();

  // Fills the item fields from the cart whose number the cart number box holds.
  void ReadCartsDetails();

  // ---- Handlers (buttons and keys call them; tests may too) ----
  void cmdOK_Click();
  void cmdCancel_Click() { Unload(); }
  void cmdClear_Click();
  void cmdBrowse_Click();
  // Unloads the window: OK, Cancel and the close box end here. A Browse still waiting for the
  // audio browser ends at once: the browser is put away and nothing is taken from it.
  void Unload();

  // ---- Parts, for tests ----
  const ManualEntryModel& model();  // the fields as the boxes hold them
  ManualPageStrip* pages() const { return tbsUpdate_; }
  int currentPage() const;
  QLineEdit* cartNumberBox() const { return txtCartNumber_; }
  QLineEdit* itemNameBox() const { return txtItemName_; }
  QLineEdit* artistBox(int index) const { return txtArtist_[size_t(index - 1)]; }  // 1 to 3
  QComboBox* itemTypeList() const { return comboItemType_; }
  QPlainTextEdit* notesBox() const { return txtNotes_; }
  QLineEdit* presenterReferenceBox() const { return txtPresenterReference_; }
  QLineEdit* presenterFullnameBox() const { return txtPresenterFullname_; }
  QLineEdit* showReferenceBox() const { return txtShowReference_; }
  QLineEdit* showTitleBox() const { return txtShowTitle_; }
  QPushButton* okButton() const { return cmdOK_; }
  QPushButton* cancelButton() const { return cmdCancel_; }
  QPushButton* browseButton() const { return cmdBrowse_; }
  QToolButton* clearButton() const { return cmdClear_; }
  QFrame* itemFrame() const { return fraItem_; }
  QFrame* infoFrame() const { return fraInfo_; }
  bool browsing() const { return browsing_; }
  bool unloading() const { return unloading_; }

 public slots:
  void reject() override { Unload(); }
  void accept() override { cmdOK_Click(); }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  explicit frmManualKIV(QWidget* owner);
  void buildControls();
  void Form_Load();
  void tbsUpdate_Click(int previousPage);
  void selectPage(int page);
  bool Form_KeyDown(QKeyEvent* key);
  void txtCartNumber_Change();
  bool IsDroppableItem(QDropEvent* event);
  void GetDroppedCart(QDropEvent* event);
  bool takesDrops(const QPoint& at) const;
  void pullFields();
  void showCartFields();

  ManualEntryModel model_;
  QPointer<ServiceConsole> updateService_;
  bool browsing_ = false;
  bool unloading_ = false;

  ManualPageStrip* tbsUpdate_ = nullptr;
  QFrame* fraItem_ = nullptr;
  QFrame* fraInfo_ = nullptr;
  QLineEdit* txtCartNumber_ = nullptr;
  QPushButton* cmdBrowse_ = nullptr;
  QLineEdit* txtItemName_ = nullptr;
  std::array<QLineEdit*, 3> txtArtist_{};
  QComboBox* comboItemType_ = nullptr;
  QPlainTextEdit* txtNotes_ = nullptr;
  QLineEdit* txtPresenterReference_ = nullptr;
  QLineEdit* txtPresenterFullname_ = nullptr;
  QLineEdit* txtShowReference_ = nullptr;
  QLineEdit* txtShowTitle_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
  QToolButton* cmdClear_ = nullptr;
  KeyPreview* keyPreview_ = nullptr;
};

}  // namespace kestrune
