/*
 * Runs a read-only text window that can save, reload and print what it shows. DisplayText() and
 * DisplayFile() both fill the model's document, put the caret at the start and finish in
 * present(), which blocks for Modal 1 and returns at once otherwise. The text area and the model
 * share one document, so what the model loads or clears appears without copying. Closing runs
 * through reject(), which empties the model and, for a modeless window, schedules its deletion.
 * The two hooks for the print dialog and the printer check are shared by the whole program.
 */
#include "shell/frmPrintPreview.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/DebugLog.h"
#include "platform/UserInterface.h"
#include "widgets/DialogMetrics.h"
#include "widgets/ModalDialog.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function at global scope and
// cannot be used inside one.
static void initPrintPreviewResources() { Q_INIT_RESOURCE(PrintPreview); }

namespace kestrune {

namespace {

// A local static is built on first use, so a hook can be installed at any time. An empty function
// means the standard print dialog.
frmPrintPreview::PrintDialogRunner& printDialogRunner() {
  static frmPrintPreview::PrintDialogRunner r;
  return r;
}

std::function<bool()>& printerCheck() {
  static std::function<bool()> c;
  return c;
}

// The desktop theme's icon wins; the bundled picture is the fallback when the theme has no icon of
// that name.
QIcon toolIcon(const char* themeName, const char* resource) {
  return QIcon::fromTheme(QString::fromLatin1(themeName),
                          QIcon(QStringLiteral(":/kestrune/printpreview/icons/") + QString::fromLatin1(resource)));
}

// Returns false on cancel and then leaves selectionChosen as it was. On acceptance the dialog has
// stored the user's choices in the printer, which is why the range is read from there.
bool runStandardPrintDialog(QWidget* parent, QPrinter& printer, bool hasSelection, bool& selectionChosen) {
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Print Document"));
  // No page range and no printing to a file; the selection is offered (and chosen) when there is one.
  QAbstractPrintDialog::PrintDialogOptions options =
      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize;
  if (hasSelection) options |= QAbstractPrintDialog::PrintSelection;
  dialog.setOptions(options);
  if (hasSelection) dialog.setPrintRange(QAbstractPrintDialog::Selection);
  dialog.setWindowModality(Qt::ApplicationModal);
  execModal(dialog);
  if (dialog.result() != QDialog::Accepted) return false;
  selectionChosen = printer.printRange() == QPrinter::Selection;
  return true;
}

}  // namespace

// Passing an empty function brings the standard dialog back.
void frmPrintPreview::setPrintDialogRunner(PrintDialogRunner runner) { printDialogRunner() = std::move(runner); }
void frmPrintPreview::setPrinterCheck(std::function<bool()> check) { printerCheck() = std::move(check); }

frmPrintPreview::frmPrintPreview(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint) {
  initPrintPreviewResources();
  setObjectName(QStringLiteral("frmPrintPreview"));
  setWindowTitle(QStringLiteral("Print Preview"));

  toolButtons = new QToolBar(this);
  toolButtons->setObjectName(QStringLiteral("toolButtons"));
  toolButtons->setIconSize(QSize(16, 16));
  toolButtons->setToolButtonStyle(Qt::ToolButtonIconOnly);
  actSave = toolButtons->addAction(toolIcon("document-save", "disk.svg"), QStringLiteral("Save"));
  actSave->setData(QStringLiteral("save"));
  actSave->setToolTip(QStringLiteral("Save this information"));
  toolButtons->addSeparator();
  actRefresh = toolButtons->addAction(toolIcon("view-refresh", "refresh.svg"), QStringLiteral("Refresh"));
  actRefresh->setData(QStringLiteral("refresh"));
  actRefresh->setToolTip(QStringLiteral("Refresh this Information"));
  toolButtons->addSeparator();
  actPrint = toolButtons->addAction(toolIcon("document-print", "print.svg"), QStringLiteral("Print"));
  actPrint->setData(QStringLiteral("print"));
  actPrint->setToolTip(QStringLiteral("Print this information"));
  // One connection serves the whole toolbar: each action carries its command key as data, and
  // toolButtonClicked() picks the command from it.
  connect(toolButtons, &QToolBar::actionTriggered, this,
          [this](QAction* a) { toolButtonClicked(a->data().toString()); });

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdOK->setMinimumWidth(twipsToPixelsX(this, 1215));
  // OK goes to reject() like Escape, so the clean-up lives in one place. The dialog's result
  // therefore does not tell how it was closed.
  connect(cmdOK, &QPushButton::clicked, this, &frmPrintPreview::reject);

  rtfFile = new QTextEdit(this);
  rtfFile->setObjectName(QStringLiteral("rtfFile"));
  rtfFile->setReadOnly(true);
  rtfFile->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The editor shows the model's own document, and the cursor later handed to model_.print()
  // refers to that same document.
  rtfFile->setDocument(&model_.document());

  auto* top = new QHBoxLayout;
  top->addWidget(toolButtons, 1);
  top->addWidget(cmdOK, 0, Qt::AlignRight | Qt::AlignVCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(rtfFile, 1);
  resize(640, 480);

  // The print button is offered only when a printer is installed.
  const bool printers = printerCheck() ? printerCheck()() : !QPrinterInfo::availablePrinterNames().isEmpty();
  // Checked once, here. A printer check installed later does not change a window that already
  // exists.
  actPrint->setEnabled(printers);
}

// For a 640 by 480 window on a free area of 1920 by 1040 starting at 0,0, x is (1920 - 640) / 2 =
// 640 and y is (1040 - 480) / 3 = 186.
void frmPrintPreview::placeOnScreen() {
  QScreen* s = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  const QSize size = frameGeometry().size().expandedTo(this->size());
  // Centred across, a third of the free height down.
  move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 3);
}

// The fresh cursor has no selection, so this also drops the one the user made. PrintDocument()
// relies on that.
void frmPrintPreview::caretToStart() {
  QTextCursor c(rtfFile->document());
  c.movePosition(QTextCursor::Start);
  rtfFile->setTextCursor(c);
}

// The flag is set before showing because changing window flags hides a visible window. Any modal
// value other than 1 is modeless. modeless_ is settled before the window appears, since reject()
// reads it to decide whether the window deletes itself; a modal one belongs to its opener.
void frmPrintPreview::present(int modal, bool floating) {
  if (floating) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  placeOnScreen();
  if (modal == 1) {
    modeless_ = false;
    setWindowModality(Qt::ApplicationModal);
    execModal(*this);
  } else {
    modeless_ = true;
    QDialog::show();
  }
}

void frmPrintPreview::DisplayText(const QString& Information, const QString& Caption, int Modal, bool Floating) {
  setWindowTitle(PrintPreviewModel::textCaption(Caption));
  model_.setText(Information);
  caretToStart();
  present(Modal, Floating);
}

void frmPrintPreview::DisplayFile(const QString& Filename, const QString& Caption, int Modal, bool Floating) {
  // An empty file has length 0 and still opens a window. On this early return the window was never
  // shown and does not delete itself, so the caller still owns it.
  if (PrintPreviewModel::fileLength(Filename) < 0) return;  // no window, no message
  // Set before LoadViewerFile(), which takes no path of its own.
  model_.shownFile = Filename;
  setWindowTitle(PrintPreviewModel::fileCaption(Caption, Filename));
  LoadViewerFile();
  present(Modal, Floating);
}

// An unknown key does nothing. The button's enabled state is not looked at, so a direct call with
// "print" runs even while the button is disabled.
void frmPrintPreview::toolButtonClicked(const QString& key) {
  if (key.compare(QStringLiteral("refresh"), Qt::CaseInsensitive) == 0) {
    LoadViewerFile();
  } else if (key.compare(QStringLiteral("print"), Qt::CaseInsensitive) == 0) {
    PrintDocument();
  } else if (key.compare(QStringLiteral("save"), Qt::CaseInsensitive) == 0) {
    SaveDocument();
  }
}

void frmPrintPreview::LoadViewerFile() {
  model_.loadViewerFile();
  caretToStart();
}

void frmPrintPreview::PrintDocument() {
  QPrinter printer(QPrinter::HighResolution);
  const bool hasSelection = rtfFile->textCursor().hasSelection();
  bool selectionChosen = false;
  const bool chosen = printDialogRunner() ? printDialogRunner()(printer, hasSelection, selectionChosen)
                                          : runStandardPrintDialog(this, printer, hasSelection, selectionChosen);
  if (!chosen) return;
  // The model gets only a cursor, so clearing the selection is what stands for "print everything".
  if (!selectionChosen) caretToStart();  // the whole text prints
  QString error;
  if (!model_.print(printer, rtfFile->textCursor(), &error))
    ReportError(QStringLiteral("while printing."), 482, false, error);
}

void frmPrintPreview::SaveDocument() {
  FileRequest r;
  r.title = QStringLiteral("Select File to Save to");
  r.fileName = model_.suggestedSaveName();
  r.filter = QStringLiteral("Rich Text Files (*.rtf);;Text files (*.txt);;All Files (*)");
  r.save = true;
  r.owner = this;
  const QString path = UserInterface::current().chooseFile(r);
  // An empty path means that no file was chosen; nothing is written or reported.
  if (path.isEmpty()) return;
  QString error;
  // A failed save is reported; the window stays open with its text.
  if (!model_.save(path, &error))
    ReportError(QStringLiteral("while saving the information to \"") + path + QStringLiteral("\"."), 75, false, error);
}

void frmPrintPreview::reject() {
  // Closing: no longer topmost, no shown file, an empty text area.
  if (windowFlags() & Qt::WindowStaysOnTopHint) {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);  // this hides the window
  }
  // The model is emptied before QDialog::reject() sends its signals, so handlers of those signals
  // already find no file and no text.
  model_.shownFile.clear();
  model_.clear();
  QDialog::reject();
  // Deferred because reject() may be running inside a signal from one of this window's own
  // children, such as cmdOK.
  if (modeless_) deleteLater();
}

}  // namespace kestrune
