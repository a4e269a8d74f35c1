/*
 * Checks the print preview window: what it shows for a text or a file, how it closes, and what it
 * saves and prints. Files live in a temporary folder per test; a scripted user interface answers
 * the file dialogs and collects requests and messages, while a modal script works the window when
 * the showing call blocks. Printing goes through a replaced dialog runner that writes a PDF, whose
 * pages are then counted. The runner and the printer check are static hooks shared by all windows,
 * so each use has to clear them again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>

#include "platform/UserInterface.h"
#include "shell/frmPrintPreview.h"
#include "support/DialogKeyChecks.h"
#include "support/DialogTestSupport.h"
#include "widgets/ModalDialog.h"
#include "widgets/RichText.h"

using namespace kestrune;

namespace {

// Returns void because ASSERT_TRUE leaves the function with a plain return; the caller still runs
// on after such a failure. Opening with WriteOnly truncates, so a second call replaces the earlier
// content.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A file that cannot be opened reads as empty, just like one of zero length; in the PDF checks
// that comes out as no "%PDF" start and 0 pages.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts page objects in the raw bytes. The character after "/Page" is part of each pattern so
// that "/Type /Pages", the node that groups the pages, is not counted; page objects inside
// compressed streams would not be seen.
int pdfPages(const QByteArray& pdf) {
  return pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ");
}

// The print dialog as a test answers it: PDF output to `path`, the selection when `chooseSelection`.
struct ScopedPdfPrinting {
  // The runner returns false for a cancelled dialog and true to print with the settings it made.
  // It holds this object's address, so the object must outlive its use and not be copied in the
  // meantime.
  ScopedPdfPrinting(const QString& path, bool chooseSelection, bool cancel = false) {
    frmPrintPreview::setPrintDialogRunner([=, this](QPrinter& p, bool hasSelection, bool& selection) {
      offeredSelection = hasSelection;
      // Counted before the cancel test, so a cancelled dialog counts as shown too.
      ++shown;
      if (cancel) return false;
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(path);
      // Without a selection in the window the whole text is printed, even if the test asked for
      // the selection.
      selection = chooseSelection && hasSelection;
      return true;
    });
  }
  // Drops the runner, which would otherwise keep pointing at this destroyed object.
  ~ScopedPdfPrinting() { frmPrintPreview::setPrintDialogRunner({}); }
  bool offeredSelection = false;
  int shown = 0;
};

// Reads as "News of the day", a line break and "second line". Only "News" is bold, which makes it
// the first fragment of the first block; the tests look there to see that formatting survives.
const QByteArray kRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b News} of the day\\par second line}";

}  // namespace

TEST(frmPrintPreview, DisplayTextShowsControlWordsLiterallyAndRefreshEmpties) {
  ScopedScriptedUserInterface ui;
  frmPrintPreview w;
  // Valid-looking rich text passed as text must not be interpreted; the empty caption gives the
  // default title.
  w.DisplayText(QStringLiteral("{\\rtf1 \\b not bold}"), QString(), 0, false);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Print Preview"));
  EXPECT_EQ(w.rtfFile->toPlainText(), QStringLiteral("{\\rtf1 \\b not bold}"));
  EXPECT_EQ(w.rtfFile->textCursor().position(), 0);
  // No file answer was queued, so this save is cancelled, but the request is still recorded for
  // the checks below.
  w.toolButtonClicked(QStringLiteral("SAVE"));  // keys are compared without regard to case
  ASSERT_EQ(ui->files.size(), 1u);
  EXPECT_EQ(ui->files[0].fileName, QString());  // a text window suggests no name
  EXPECT_EQ(ui->files[0].title, QStringLiteral("Select File to Save to"));
  EXPECT_TRUE(ui->files[0].save);
  EXPECT_TRUE(ui->files[0].filter.startsWith(QStringLiteral("Rich Text Files (*.rtf)")));
  w.toolButtonClicked(QStringLiteral("Refresh"));  // no file to reload
  EXPECT_EQ(w.rtfFile->toPlainText(), QString());
  // No expectation follows: an unknown key only has to return without harm.
  w.toolButtonClicked(QStringLiteral("unknown"));
}

TEST(frmPrintPreview, DisplayFileShowsRichPlainEmptyOrNothing) {
  QTemporaryDir dir;
  const QString rtf = dir.filePath(QStringLiteral("Updates.rtf"));
  const QString txt = dir.filePath(QStringLiteral("notes.rtf"));  // not rich text despite its name
  const QString empty = dir.filePath(QStringLiteral("empty.txt"));
  writeFile(rtf, kRtf);
  // The rich text mark stands in the middle of the content and not at its start, so the file must
  // be shown as plain text.
  writeFile(txt, "plain {\\rtf1 inside}\nsecond");
  writeFile(empty, "");

  frmPrintPreview a;
  a.DisplayFile(rtf, QStringLiteral("Update Information"), 0, false);
  EXPECT_EQ(a.windowTitle(), QStringLiteral("Update Information"));
  EXPECT_EQ(a.rtfFile->toPlainText(), QStringLiteral("News of the day\nsecond line"));
  EXPECT_EQ(a.rtfFile->document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);

  frmPrintPreview b;
  b.DisplayFile(txt, QString(), 0, false);
  // Without a caption the title is built from the file's full path.
  EXPECT_EQ(b.windowTitle(), QStringLiteral("Print Preview - ") + txt);
  EXPECT_EQ(b.rtfFile->toPlainText(), QStringLiteral("plain {\\rtf1 inside}\nsecond"));
  // The file changes on disk while it is shown; refresh must read it again and not repeat the text
  // it holds.
  writeFile(txt, "changed");
  b.toolButtonClicked(QStringLiteral("refresh"));
  EXPECT_EQ(b.rtfFile->toPlainText(), QStringLiteral("changed"));

  frmPrintPreview c;
  // An empty file still opens a window, unlike the missing file below.
  c.DisplayFile(empty, QString(), 0, false);
  EXPECT_TRUE(c.isVisible());
  EXPECT_EQ(c.rtfFile->toPlainText(), QString());

  frmPrintPreview d;
  d.DisplayFile(dir.filePath(QStringLiteral("missing.rtf")), QString(), 0, false);
  EXPECT_FALSE(d.isVisible());  // no window, no message
}

// The modal half uses a window on the stack that is emptied but lives on after closing; the
// modeless half uses one on the heap that deletes itself.
TEST(frmPrintPreview, ModalCallReturnsAfterCloseAndModelessWindowGoesWhenClosed) {
  QTemporaryDir dir;
  const QString rtf = dir.filePath(QStringLiteral("Updates.rtf"));
  writeFile(rtf, kRtf);
  {
    bool sawTopmost = false;
    ScopedModalScript script([&](QDialog& dlg) {
      auto& w = static_cast<frmPrintPreview&>(dlg);
      EXPECT_TRUE(w.isVisible());
      EXPECT_TRUE(w.cmdOK->isDefault());
      // Taken while the window is up, because the flag is expected to be gone once the call has
      // returned.
      sawTopmost = w.windowFlags() & Qt::WindowStaysOnTopHint;
      QTest::keyClick(w.rtfFile, Qt::Key_Escape);  // Esc, Enter and OK all close it
    });
    frmPrintPreview w;
    // Blocks until the script's Escape has closed the window.
    w.DisplayFile(rtf, QStringLiteral("Update Information"), 1, true);
    EXPECT_TRUE(sawTopmost);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.model().shownFile, QString());  // emptied when it closed
    EXPECT_EQ(w.rtfFile->toPlainText(), QString());
  }
  // QPointer turns null when the window is deleted, which is how the wait below sees it go.
  QPointer<frmPrintPreview> modeless = new frmPrintPreview;
  modeless->DisplayText(QStringLiteral("info"), QStringLiteral("Caption"), 0, false);
  EXPECT_TRUE(modeless->isVisible());
  QTest::mouseClick(modeless->cmdOK, Qt::LeftButton);
  EXPECT_TRUE(test::eventually("the closed window to go", [&] {
    // Qt holds back deleteLater() requests until control returns to a suitable event loop; sending
    // them explicitly lets the deletion happen inside this wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return modeless.isNull();
  }));
}

TEST(frmPrintPreview, SavesRichTextForRtfAndPlainTextOtherwise) {
  ScopedScriptedUserInterface ui;
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("Updates.rtf"));
  writeFile(source, kRtf);
  frmPrintPreview w;
  w.DisplayFile(source, QString(), 0, false);
  struct Case {
    const char* name;
    bool rich;
  };
  // The extension alone decides the format, whatever its case: COPY2.RTF is saved as rich text,
  // while .doc and a name without extension get plain text.
  for (const Case& c : {Case{"copy.rtf", true}, Case{"COPY2.RTF", true}, Case{"copy.txt", false},
                        Case{"copy.doc", false}, Case{"noextension", false}}) {
    const QString target = dir.filePath(QString::fromLatin1(c.name));
    ui->fileAnswers.push_back(target);
    w.toolButtonClicked(QStringLiteral("save"));
    EXPECT_EQ(ui->files.back().fileName, QStringLiteral("Updates.rtf"));  // the shown file's name, no folder
    const QByteArray saved = readFile(target);
    EXPECT_EQ(richtext::looksLikeRtf(saved), c.rich) << c.name;
    if (c.rich) {
      // The saved bytes need not equal kRtf, so the file is read back and compared by text and by
      // the bold first fragment.
      QTextDocument back;
      ASSERT_TRUE(richtext::read(saved, back));
      EXPECT_EQ(back.toPlainText(), QStringLiteral("News of the day\nsecond line"));
      EXPECT_EQ(back.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    } else {
      EXPECT_EQ(saved, QByteArray("News of the day\nsecond line")) << c.name;
    }
  }
  EXPECT_TRUE(ui->messages.empty());
  const size_t asked = ui->files.size();
  // Each queued answer was used by one save in the loop, so none is left and the dialog counts as
  // cancelled.
  w.SaveDocument();  // cancelled: nothing saved, nothing said
  EXPECT_EQ(ui->files.size(), asked + 1);
  EXPECT_TRUE(ui->messages.empty());
}

TEST(frmPrintPreview, FailedSaveShowsAMessageAndKeepsTheWindowOpen) {
  ScopedScriptedUserInterface ui;
  QTemporaryDir dir;
  frmPrintPreview w;
  w.DisplayText(QStringLiteral("keep me"), QString(), 0, false);
  // The folders do not exist, so the file cannot be created.
  ui->fileAnswers.push_back(dir.filePath(QStringLiteral("no/such/folder/out.txt")));
  w.SaveDocument();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("There was a problem while saving")));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.rtfFile->toPlainText(), QStringLiteral("keep me"));
}

TEST(frmPrintPreview, PrintsToPdfTheWholeTextOrTheSelection) {
  ScopedScriptedUserInterface ui;
  QTemporaryDir dir;
  QString longText;
  // 300 lines are enough to need more than two pages, which sets the whole text apart from the
  // one-page selection.
  for (int i = 1; i <= 300; ++i) longText += QStringLiteral("Line %1 of the information\n").arg(i);
  frmPrintPreview w;
  w.DisplayText(longText, QString(), 0, false);

  const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
  {
    ScopedPdfPrinting printing(whole, false);
    w.toolButtonClicked(QStringLiteral("print"));
    EXPECT_EQ(printing.shown, 1);
    EXPECT_FALSE(printing.offeredSelection);
  }
  const QByteArray all = readFile(whole);
  ASSERT_TRUE(all.startsWith("%PDF"));
  EXPECT_GT(pdfPages(all), 2);

  // With a selection the dialog offers it; printing it prints only the selected text.
  QTextCursor c = w.rtfFile->textCursor();
  c.movePosition(QTextCursor::Start);
  // Moves two lines down from the start with the anchor kept, which selects the first two lines.
  c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
  w.rtfFile->setTextCursor(c);
  const QString part = dir.filePath(QStringLiteral("selection.pdf"));
  {
    ScopedPdfPrinting printing(part, true);
    w.PrintDocument();
    EXPECT_TRUE(printing.offeredSelection);
  }
  EXPECT_EQ(pdfPages(readFile(part)), 1);
  // Printing the selection must leave it in place; the next step relies on it still being there.
  EXPECT_TRUE(w.rtfFile->textCursor().hasSelection());

  // Choosing all pages prints the whole text and leaves the caret at the start.
  const QString again = dir.filePath(QStringLiteral("again.pdf"));
  {
    // The selection is offered again but not chosen, so the page count must equal that of the
    // first print.
    ScopedPdfPrinting printing(again, false);
    w.PrintDocument();
  }
  EXPECT_EQ(pdfPages(readFile(again)), pdfPages(all));
  EXPECT_FALSE(w.rtfFile->textCursor().hasSelection());
  EXPECT_EQ(w.rtfFile->textCursor().position(), 0);

  // Cancelled: nothing printed. A failing printer is reported once, and the window stays open.
  {
    ScopedPdfPrinting printing(dir.filePath(QStringLiteral("cancelled.pdf")), false, true);
    w.PrintDocument();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cancelled.pdf"))));
  // Also makes sure that the single message counted below comes from the failing print.
  EXPECT_TRUE(ui->messages.empty());
  {
    // The target folder does not exist, so the printer cannot write its output.
    ScopedPdfPrinting printing(dir.filePath(QStringLiteral("missing/folder/x.pdf")), false);
    w.PrintDocument();
  }
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("There was a problem while printing.")));
  EXPECT_TRUE(w.isVisible());
}

TEST(frmPrintPreview, PrintButtonOnlyWithAPrinter) {
  for (bool printers : {false, true}) {
    // Set before the window is made, because the button's state is looked at straight after
    // construction; cleared at the end of each pass.
    frmPrintPreview::setPrinterCheck([=] { return printers; });
    frmPrintPreview w;
    EXPECT_EQ(w.actPrint->isEnabled(), printers);
    frmPrintPreview::setPrinterCheck({});
  }
}

// Enter on a focused button presses that button, as in the other shared dialogs.
TEST(DialogKeys, EnterPressesTheFocusedButtonInThePrintPreview) {
  frmPrintPreview window;
  // The helper returns a list of problems, so an empty one means that each button passed.
  EXPECT_EQ(test::enterOnEachFocusedButton(window), QStringList());
}
