#pragma once
// The text editor dialog: the user edits one text in a rich text area and accepts it with OK or
// leaves it with Cancel. The text travels through the dialog's tag: the opener sets it, shows the
// dialog modally and reads it afterwards. After OK it holds the edited plain text; after Cancel,
// Escape or the close box it holds the text as it was given.
#include <QDialog>

class QPushButton;
class QTextEdit;

namespace kestrune {

class frmEditText : public QDialog {
  Q_OBJECT

 public:
  explicit frmEditText(QWidget* owner = nullptr);

  QString tag() const { return tag_; }
  void setTag(const QString& text) { tag_ = text; }
  // True when the last showing ended with OK.
  bool accepted() const { return accepted_; }

  void OKB_Click();
  void CancelB_Click();

  // The opener's sequence: returns true and the edited plain text after OK; false, leaving `text`
  // as it was, otherwise.
  static bool editText(QWidget* owner, QString& text);

  QTextEdit* rtxtText;
  QPushButton* OKB;
  QPushButton* CancelB;

 public slots:
  void reject() override;  // Escape and the close box: Cancel

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QString tag_;
  bool accepted_ = false;
};

}  // namespace kestrune
