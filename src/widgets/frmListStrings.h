#pragma once
// The list editor: a small modal dialog in which the user edits a list of short texts. The opener
// calls LoadList, shows it modally, and afterwards reads Cancelled and ReturnStringList from the
// same object; OK, Cancel and the close box close the dialog themselves.
#include <QDialog>
#include <QStringList>

#include "common/ListStringsModel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kestrune {

class frmListStrings : public QDialog {
  Q_OBJECT

 public:
  explicit frmListStrings(QWidget* owner = nullptr);

  void LoadList(const QString& sList, const QString& sSeparator);
  bool Cancelled() const { return model_.Cancelled; }
  QString ReturnStringList() const { return model_.ReturnStringList; }
  const ListStringsModel& model() const { return model_; }

  void cmdAdd_Click();
  void cmdRemove_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  // The openers' sequence: edits `entries` (joined with "|" for the editor); returns true and
  // replaces them after OK, leaves them as they were after Cancel.
  static bool editList(QWidget* owner, QStringList& entries);

  QLabel* lblAddWordsDesc;
  QLineEdit* txtString;
  QPushButton* cmdAdd;
  QLabel* lblStringListDesc;
  QListWidget* listStrings;
  QPushButton* cmdRemove;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape and the close box: Cancel

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void refresh();
  void refreshButtons();

  ListStringsModel model_;
  bool refreshing_ = false;
};

}  // namespace kestrune
