#pragma once
// The Format Creator: the template editor of the program. It shows the field catalogue as a tree,
// inserts the tag of a chosen field for a chosen item, offers "Smart-Edit" handling of whole tags,
// previews the text rendered against the service the user last activated, and on OK refuses
// square brackets that do not pair. The behaviour lives in FormatCreatorModel; the window shows
// it and forwards the user's input.
//
// Openers make a new dialog for every use, write FormatText, show it modally, read FormatText
// back and delete it: after Cancel, Escape or the close box they get their own text back.
#include <QDialog>
#include <QPlainTextEdit>
#include <functional>

#include "templates/FormatCreatorModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrune {

// The format box: a plain multi-line text box that tells its dialog about clicks, keys and focus.
class FormatStringBox : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<void(QKeyEvent*)> keyPressed;   // before the box handles the key
  std::function<void(QKeyEvent*)> keyReleased;  // after it
  std::function<void()> clicked;                // after the left mouse button is released
  std::function<void()> focusGained, focusLost;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};

class frmFormatCreator : public QDialog {
  Q_OBJECT

 public:
  explicit frmFormatCreator(QWidget* owner = nullptr);
  ~frmFormatCreator() override;

  // The stored format text: written by the opener, replaced only when OK accepts the box's text.
  QString FormatText() const { return model_.formatText(); }
  void setFormatText(const QString& text);

  // The service the preview renders against (the one the user last activated), program-wide.
  static void setPreviewService(cKIVService* service) { FormatCreatorModel::setPreviewService(service); }

  FormatCreatorModel& model() { return model_; }

  // The output dialogs' sequence: a fresh Format Creator over `owner` gets "" and then `text`, is
  // shown modally and deleted; returns the template it ends with (`text` after Cancel).
  static QString editFormat(QWidget* owner, const QString& text);

  // The window's handlers, public so that tests can drive them like the user does.
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdAddField_Click();
  void tvwFields_NodeClick();
  void tvwFields_DblClick();
  void txtFormatString_Change();
  void txtFormatString_Click();

  QTabWidget* tbsFormatString;
  QTreeWidget* tvwFields;
  QComboBox* comboItemType;
  QPushButton* cmdAddField;
  FormatStringBox* txtFormatString;
  QCheckBox* chkSmartEdit;
  QTabWidget* tbsPreview;
  QPlainTextEdit* txtPreview;
  QLabel* lblDescription;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape and the close box: Cancel

 private:
  void Form_Load();
  void buildFieldTree();
  void placeControls();
  void select(TextSelection selection);
  TextSelection selection() const;
  void txtFormatString_KeyPress(QKeyEvent* e);
  void txtFormatString_KeyDown(QKeyEvent* e);

  FormatCreatorModel model_;
};

}  // namespace kestrune
