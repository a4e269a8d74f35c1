#pragma once
// What the HTTP and streaming-server output dialogs share: the white header band with the kind's
// picture and text, the two tab strips, the read-only template box that only the Format Creator
// changes (its button, or a double click on the box), OK and Cancel, Escape and the close box
// counting as Cancel, and editing the output in place for the dialog table.
#include <QDialog>
#include <QIcon>
#include <memory>

#include "service/iKIVOutput.h"
#include "widgets/ModalDialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kestrune {

class WebRequestDialog : public QDialog {
  Q_OBJECT

 public:
  // A picture of this library by name ("http", "shoutcast", "icecast2", "formatcreator").
  static QIcon icon(const QString& name);

  // The handlers, public so that tests can drive them as a user does.
  void cmdUseFormatCreator_Click();
  virtual void cmdOK_Click() = 0;
  virtual void cmdCancel_Click() = 0;

  QLabel* imgOutputType;
  QLabel* lblOutputType;
  QTabWidget* tbsOptions;
  QTabWidget* tbsText;
  QPlainTextEdit* txtSimpleText;
  QToolButton* cmdUseFormatCreator;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape and the close box: Cancel

 protected:
  WebRequestDialog(QWidget* owner, const QString& objectName, const QString& caption);

  // Fills `frame` with the template box and the Format Creator button beside it.
  void makeTemplateBox(QWidget* frame);
  // `box` reports the loss of its focus through boxLeft.
  void watchFocusLoss(QWidget* box);
  virtual void boxLeft(QObject* box) { Q_UNUSED(box); }
  bool eventFilter(QObject* watched, QEvent* event) override;

  // OK: the model's checks, then its fields written into the output, then hidden.
  template <class Model, class Output>
  void confirm(const Model& fields, Output* output) {
    if (!fields.check(this)) return;
    if (output) fields.writeTo(*output);
    hide();
  }

 private:
  QWidget* banner_;
};

// The dialog table's entry for a dialog class: shows it modally for `output` and returns the
// output after OK, none after Cancel or the close box, or for an output of another kind.
template <class Dialog>
iKIVOutputPtr editInDialog(const iKIVOutputPtr& output, QWidget* owner) {
  auto typed = std::dynamic_pointer_cast<typename decltype(Dialog::clsOutput)::element_type>(output);
  if (!typed) return nullptr;
  Dialog dialog(typed, owner);
  execModal(dialog);
  return dialog.clsOutput;
}

}  // namespace kestrune
