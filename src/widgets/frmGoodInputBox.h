#pragma once
// The small topmost dialog that puts one question to the user: a line of text, or a choice from a
// list in one of several forms. GoodInputBox and GoodListBox (through the program's
// UserInterface) make a new one for every question.
#include <QDialog>
#include <vector>

#include "common/GoodInputBoxModel.h"
#include "platform/UserInterface.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kestrune {

class LengthLimitValidator;

class frmGoodInputBox : public QDialog {
  Q_OBJECT

 public:
  explicit frmGoodInputBox(QWidget* owner = nullptr);

  GoodInputBoxModel& model() { return model_; }
  const GoodInputBoxModel& model() const { return model_; }

  // Fills the box for one question: caption, prompt, mode, entries, preselection, default text,
  // limit, masking, background and icon.
  void setup(const InputRequest& request);
  // After the opener has set a mode flag and the model's entries: shows that mode's control,
  // filled, and hides the others.
  void showModeControl();
  void setPrompt(const QString& prompt);

  // The OK action (also a double-click in the single-choice list) and the Cancel action.
  void cmdOk_Click();
  void cmdCancel_Click();

  // The answer as the program's UserInterface hands it back.
  InputAnswer answer() const;

  // The controls, named as the dialog was designed.
  QLabel* lblCaption;
  QLineEdit* Text1;
  QComboBox* comboCombo;
  QComboBox* comboList;
  QComboBox* comboSortedList;
  QListWidget* listMulti;
  QListWidget* listMultiSorted;
  QListWidget* listMultiNonSel;
  QPushButton* cmdCancel;
  QPushButton* cmdOk;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* modeControl() const;
  QComboBox* modeCombo() const;
  QListWidget* modeList() const;
  std::vector<int> selectedRows(const QListWidget* list) const;
  void focusInput();

  GoodInputBoxModel model_;
  LengthLimitValidator* limit_;
};

}  // namespace kestrune
