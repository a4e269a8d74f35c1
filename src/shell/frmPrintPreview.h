#pragma once
// A small viewer window: shows a text, or a file (rich text where it holds rich text, else plain
// text), and offers to reload the file, print the text and save it as .rtf or .txt.
//
// Each use creates a new window. Shown modally (Modal 1) the call returns once the user has closed
// the window; the opener then deletes it (or it lives on the stack). Shown modelessly (Modal 0)
// the call returns at once and the window deletes itself when it is closed, so create it with new.
#include <QDialog>
#include <functional>

#include "shell/PrintPreviewModel.h"

class QAction;
class QPrinter;
class QPushButton;
class QTextEdit;
class QToolBar;

namespace kestrune {

class frmPrintPreview : public QDialog {
  Q_OBJECT

 public:
  explicit frmPrintPreview(QWidget* parent = nullptr);

  // Shows `Information` as plain text. An empty caption gives "Print Preview".
  void DisplayText(const QString& Information, const QString& Caption, int Modal, bool Floating);
  // Shows the file; does nothing when it does not exist. An empty caption gives
  // "Print Preview - " and the file name.
  void DisplayFile(const QString& Filename, const QString& Caption, int Modal, bool Floating);

  // The toolbar's commands, by key ("refresh", "print", "save"; any case).
  void toolButtonClicked(const QString& key);
  void LoadViewerFile();
  void PrintDocument();
  void SaveDocument();

  PrintPreviewModel& model() { return model_; }

  // The print dialog: given the printer and whether the text has a selection, it lets the user
  // choose and returns false when cancelled; `selectionChosen` tells whether only the selection
  // is to print. By default the standard print dialog; tests install their own.
  using PrintDialogRunner = std::function<bool(QPrinter& printer, bool hasSelection, bool& selectionChosen)>;
  static void setPrintDialogRunner(PrintDialogRunner runner);
  // Whether a printer is installed (the print button is enabled only then); by default the
  // system's printer list.
  static void setPrinterCheck(std::function<bool()> check);

  QToolBar* toolButtons;
  QAction* actSave;
  QAction* actRefresh;
  QAction* actPrint;
  QTextEdit* rtfFile;
  QPushButton* cmdOK;

 public slots:
  void reject() override;  // OK, Enter, Escape and the close box all close the window

 private:
  void present(int modal, bool floating);
  void placeOnScreen();
  void caretToStart();

  PrintPreviewModel model_;
  bool modeless_ = false;
};

}  // namespace kestrune
