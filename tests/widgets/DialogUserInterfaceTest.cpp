#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "platform/ProgramIdentity.h"
#include "support/DialogTestSupport.h"
#include "widgets/DialogUserInterface.h"
#include "widgets/ModalDialog.h"

using namespace kestrune;

TEST(DialogUserInterface, MessageBoxButtonsAnswersAndEscape) {
  DialogUserInterface ui;
  struct Case {
    int style;
    QMessageBox::StandardButton click;  // NoButton: press Escape
    int answer;
  };
  const Case cases[] = {
      {mb::OkOnly, QMessageBox::NoButton, mb::Ok},
      {mb::OkCancel | mb::Question, QMessageBox::Ok, mb::Ok},
      {mb::OkCancel, QMessageBox::NoButton, mb::Cancel},
      {mb::YesNoCancel | mb::Exclamation, QMessageBox::No, mb::No},
      {mb::YesNoCancel, QMessageBox::NoButton, mb::Cancel},
      {mb::YesNo, QMessageBox::Yes, mb::Yes},
      {mb::RetryCancel | mb::Critical, QMessageBox::Retry, mb::Retry},
      {mb::AbortRetryIgnore, QMessageBox::Ignore, mb::Ignore},
  };
  for (const Case& c : cases) {
    ScopedModalScript script([&](QDialog& d) {
      auto& box = static_cast<QMessageBox&>(d);
      EXPECT_EQ(box.windowTitle(), ProgramIdentity::current().title);
      EXPECT_EQ(box.text(), QStringLiteral("Really?"));
      if (c.click == QMessageBox::NoButton) {
        QTest::keyClick(&box, Qt::Key_Escape);
      } else {
        QTest::mouseClick(box.button(c.click), Qt::LeftButton);
      }
    });
    EXPECT_EQ(ui.messageBox(QStringLiteral("Really?"), c.style, QString(), nullptr), c.answer) << c.style;
  }
  // The default button follows DefaultButton2/3.
  ScopedModalScript script([&](QDialog& d) {
    auto& box = static_cast<QMessageBox&>(d);
    EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
    box.defaultButton()->click();
  });
  EXPECT_EQ(ui.messageBox(QStringLiteral("x"), mb::YesNo | mb::DefaultButton2, QStringLiteral("Caption"), nullptr),
            mb::No);
}

// A problem report's box shows the normal pointer over a busy one, which comes back afterwards.
TEST(DialogUserInterface, AProblemBoxShowsTheNormalPointer) {
  DialogUserInterface ui;
  QApplication::setOverrideCursor(Qt::WaitCursor);  // the code that met the problem was busy
  Qt::CursorShape during = Qt::WaitCursor;
  ScopedModalScript script([&](QDialog& d) {
    during = QApplication::overrideCursor()->shape();
    static_cast<QMessageBox&>(d).button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(
      ui.problemMessageBox(QStringLiteral("There was a problem"), mb::OkOnly | mb::Exclamation, QString(), nullptr),
      mb::Ok);
  EXPECT_EQ(during, Qt::ArrowCursor);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QApplication::restoreOverrideCursor();
}

TEST(DialogUserInterface, ChooseFileGivesThePathOrNothing) {
  DialogUserInterface ui;
  QTemporaryDir dir;
  for (bool accept : {true, false}) {
    ScopedModalScript script([&](QDialog& d) {
      auto& fd = static_cast<QFileDialog&>(d);
      EXPECT_EQ(fd.acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(fd.windowTitle(), QStringLiteral("Select File to Save to"));
      fd.selectFile(dir.filePath(QStringLiteral("out.rtf")));
      if (accept) {
        QMetaObject::invokeMethod(&fd, "accept");
      } else {
        fd.reject();
      }
    });
    FileRequest r;
    r.title = QStringLiteral("Select File to Save to");
    r.folder = dir.path();
    r.fileName = QStringLiteral("Updates.rtf");
    r.filter = QStringLiteral("Rich Text Files (*.rtf);;Text files (*.txt);;All Files (*)");
    r.save = true;
    const QString chosen = ui.chooseFile(r);
    EXPECT_EQ(chosen, accept ? dir.filePath(QStringLiteral("out.rtf")) : QString());
  }
}

// A box nobody answers: closed by the program (a close of the program cancels the open boxes), or
// never shown once nobody is there to answer (the system closes the program, or nobody sees its
// windows). Each answers Cancel where the box has one, No to a Yes/No question whatever its
// default (an unanswered question starts no work), else the default button.
TEST(DialogUserInterface, ABoxNobodyAnswersGivesCancelOrNoElseItsDefaultButton) {
  struct Case {
    int style;
    int answer;
  };
  const Case cases[] = {
      {mb::OkOnly | mb::Information, mb::Ok},
      {mb::OkCancel, mb::Cancel},
      {mb::YesNoCancel | mb::Question, mb::Cancel},
      {mb::RetryCancel, mb::Cancel},
      {mb::YesNo | mb::Question, mb::No},
      {mb::YesNo | mb::Question | mb::DefaultButton2, mb::No},
      {mb::AbortRetryIgnore | mb::DefaultButton3, mb::Ignore},
  };
  DialogUserInterface ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    ScopedModalScript script([](QDialog& d) { d.reject(); });
    EXPECT_EQ(ui.messageBox(QStringLiteral("Delete it?"), c.style, QString(), nullptr), c.answer);
  }

  // Nobody is there to answer: the system closes the program, or nobody sees the program's windows
  // (the offscreen platform). No box or dialog is shown, whatever would answer it.
  for (const bool closing : {true, false}) {
    SCOPED_TRACE(closing ? "the system closes the program" : "nobody sees the windows");
    ScopedScriptedUserInterface installed;
    installed->messageAnswers = {mb::Yes};
    installed->inputAnswers = {InputAnswer{false, QStringLiteral("typed")}};
    installed->fileAnswers = {QStringLiteral("/tmp/chosen")};
    std::unique_ptr<UserInterface> scripted;
    if (closing)
      UserInterface::setUnattended(true);
    else
      scripted = UserInterface::install(std::make_unique<DialogUserInterface>(false));
    EXPECT_FALSE(UserInterface::boxesCanBeShown());
    bool shown = false;
    ScopedModalScript script([&](QDialog& d) {
      shown = true;
      d.accept();
    });
    for (const Case& c : cases) EXPECT_EQ(messageBox(QStringLiteral("Delete it?"), c.style), c.answer) << c.style;
    InputRequest request;
    request.prompt = QStringLiteral("Name?");
    const InputAnswer answer = UserInterface::current().input(request);
    EXPECT_TRUE(answer.cancelled);
    EXPECT_EQ(UserInterface::current().chooseFile(FileRequest{}), QString());
    QDialog dialog;
    execModal(dialog);
    if (closing)
      UserInterface::setUnattended(false);
    else
      UserInterface::install(std::move(scripted));
    EXPECT_TRUE(UserInterface::boxesCanBeShown());
    EXPECT_FALSE(shown) << "a dialog was shown while nobody answers";
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(installed->messages.empty() && installed->inputs.empty() && installed->files.empty())
        << "the installed interface was asked";
  }
}
