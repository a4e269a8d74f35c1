// The main window's close protocol in the test process: the questions, the services that update
// when the user closes, the waiting window, a system shutdown, the unload order, and a close that
// arrives while a wait keeps the message loop running.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "HookedOutput.h"
#include "ShellTestSupport.h"
#include "console/ui/frmService.h"
#include "platform/EventWait.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "playout/AudioSettingsInterface.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"
#include "shell/ShellWindows.h"
#include "shell/StatusForm.h"
#include "shell/frmMain.h"
#include "shell/frmZipStatus.h"
#include "support/Patience.h"
#include "widgets/ModalDialog.h"

namespace kestrune::test {
namespace {

// Runs the main window through its ways of ending while updates, questions or dialogs keep a
// nested message loop going. An update is held open by a hooked output that waits for a posted
// step, and the step makes the close request. A close that has to wait returns false and stays
// pending; the unload follows from the message loop, so tests poll for it after the update has
// returned. A scripted user interface supplies the answers in order and records each question,
// which lets the tests count what was asked.
const QString kQuitQuestion = QStringLiteral(
    "Are you sure you want to quit from Olvane KIV?\n\nIf Olvane Playout is using KIV as it's 'On-Air Controller' "
    "then it will be automatically switch itself 'Off-Air'");
const QString kUpdatingQuestion = QStringLiteral(
    "KIV cannot be closed until it has finished updating it's outputs\n\nDo you want it to close when it has "
    "finished?");

// Runs a forced update of service `n`; `during` runs while its output waits with the message loop
// running, and the output goes on once `during` has returned.
void updateWhile(frmMain& main, const HookedOutputClass& outputs, int n, const std::function<void()>& during) {
  std::shared_ptr<HookedOutput> output = outputs.of(n);
  // Services are numbered from 1. If the output is missing, this returns from the helper without
  // running `during`, so callers preset their result variables to the failing value.
  ASSERT_NE(output, nullptr);
  output->onUpdate = [during] {
    bool done = false;
    // The step is posted, not called, so it runs from the message loop inside the output's wait,
    // just as a click or a close request would arrive during a real update.
    QTimer::singleShot(0, [&] {
      during();
      done = true;
    });
    EXPECT_TRUE(eventually("the step during the update to end", [&] { return done; }));
  };
  // This call returns after the hook has finished, so `during` is over by then. The list of
  // windows counts from 0, hence n - 1.
  main.ServiceWindows()[n - 1]->console().UpdateOutputs(2);
  // The hook refers to the caller's step; clearing it keeps later updates of this output from
  // running that step again.
  output->onUpdate = nullptr;
}

bool unloadsSoon(const frmMain& main) {
  // The wait keeps the message loop turning, which a queued unload needs in order to run. It
  // returns as soon as the window is unloaded, or false when the time is up.
  return QTest::qWaitFor([&] { return main.isUnloaded(); }, kPatienceMs);
}

// Holds one main window with hooked outputs. `open` seeds the services and then loads them without
// the full start-up, so a test can choose how many there are.
class CloseProtocol : public ::testing::Test {
 protected:
  CloseProtocol() {
    setProfileName(QStringLiteral("Studio"));
    setImportingPreviousVersion(false);
  }
  ~CloseProtocol() override {
    // The window goes first, while the services key and the hooked outputs it may use during its
    // unload are still in place.
    main_.reset();
    setServicesKey(QString());
  }
  frmMain& open(int services) {
    // The services must be seeded before LoadServices, which builds the service windows from them.
    seedServicesWithOneOutput(services);
    main_ = std::make_unique<frmMain>();
    main_->LoadServices();
    main_->show();
    return *main_;
  }
  // The member hides the free function of the same name, so the call needs the namespace
  // qualifier.
  void updateWhile(int n, const std::function<void()>& during) { test::updateWhile(*main_, outputs_, n, during); }

  ScopedMachineRoot root_;
  HookedOutputClass outputs_;
  // Declared last and so destroyed before the outputs and the machine root.
  std::unique_ptr<frmMain> main_;
};

TEST_F(CloseProtocol, EachWayOfClosingAsksOnceAndOnlyYesCloses) {
  seedServicesWithOneOutput(1);
  const std::pair<const char*, std::function<void(frmMain&)>> ways[] = {
      {"close box", [](frmMain& m) { m.close(); }},
      {"File > Exit", [](frmMain& m) { m.menus().entry(QStringLiteral("mnuFileExit"))->trigger(); }},
      {"tray Exit", [](frmMain& m) { m.menus().entry(QStringLiteral("mnuSysTrayExit"))->trigger(); }},
  };
  // Three ways and two answers make six runs, each with a fresh main window over the same seeded
  // service.
  for (const auto& [way, close] : ways) {
    for (int answer : {mb::No, mb::Yes}) {
      SCOPED_TRACE(std::string(way) + (answer == mb::Yes ? ", Yes" : ", No"));
      ScopedScriptedUserInterface ui;
      ui->messageAnswers = {answer};
      frmMain main;
      main.LoadServices();
      main.show();
      QSignalSpy unloaded(&main, &frmMain::windowUnloaded);
      close(main);
      ASSERT_EQ(ui->messages.size(), 1u) << "the close itself asks nothing more";
      EXPECT_EQ(ui->messages[0].text, kQuitQuestion);
      EXPECT_EQ(ui->messages[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
      EXPECT_EQ(ui->messages[0].caption, ProgramIdentity::current().title);
      // With Yes the window has unloaded by the time the call returns, because no update or dialog
      // holds it back.
      EXPECT_EQ(main.isUnloaded(), answer == mb::Yes);
      EXPECT_EQ(unloaded.count(), answer == mb::Yes ? 1 : 0);
      EXPECT_EQ(main.isVisible(), answer == mb::No);
      if (answer == mb::No) {
        EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1) << "the service keeps running";
        // After No the window is still running, so it is closed from code before the next run;
        // that route does not put the quit question.
        main.requestClose(frmMain::vbFormCode);
      }
    }
  }
}

TEST_F(CloseProtocol, NoToTheUpdatingQuestionKeepsTheProgramRunning) {
  frmMain& main = open(1);
  ScopedScriptedUserInterface ui;
  // The first answer goes to the quit question, the second to the question about the running
  // update.
  ui->messageAnswers = {mb::Yes, mb::No};
  bool closed = true;
  // `closed` starts as true, so finding it false afterwards proves that the request ran and was
  // turned down.
  updateWhile(1, [&] { closed = main.requestClose(frmMain::vbFormControlMenu); });
  EXPECT_FALSE(closed);
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(ui->messages[1].text, kUpdatingQuestion);
  EXPECT_EQ(ui->messages[1].style, mb::YesNo | mb::Question) << "Yes is the default";
  EXPECT_EQ(ui->messages[1].caption, ProgramIdentity::current().title);
  EXPECT_FALSE(main.bCloseOnFinished);
  EXPECT_TRUE(main.waitingWindows().isEmpty());
  // This turns the message loop after the update has ended, so a close left pending by mistake
  // would have time to run and be noticed.
  QTest::qWait(50);
  EXPECT_FALSE(main.isUnloaded());
  EXPECT_FALSE(main.ServiceWindows()[0]->bUnloaded());
}

TEST_F(CloseProtocol, YesShowsTheWaitingWindowAndClosesOnceTheUpdateHasFinished) {
  frmMain& main = open(1);
  // Moving the main window makes its centre differ from the screen's in general, so the centring
  // check below is about the window and not the screen.
  main.move(100, 80);
  QSignalSpy unloaded(&main, &frmMain::windowUnloaded);
  ScopedScriptedUserInterface ui;
  ui->messageAnswers = {mb::Yes, mb::Yes};
  QPointer<StatusForm> waiting;
  bool unloadedDuringUpdate = true;
  updateWhile(1, [&] {
    // File > Exit puts the quit question itself and then closes from code, so the second question
    // is the one about the update.
    main.menus().entry(QStringLiteral("mnuFileExit"))->trigger();
    EXPECT_TRUE(main.bCloseOnFinished);
    ASSERT_EQ(main.waitingWindows().size(), 1);
    waiting = main.waitingWindows().front();
    // The loop runs for a while with the update still held open; the accepted close must stay
    // pending throughout.
    QTest::qWait(30);
    unloadedDuringUpdate = main.isUnloaded();
  });
  ASSERT_EQ(ui->messages.size(), 2u) << "Exit asked; the close asked about the update only";
  EXPECT_EQ(ui->messages[1].text, kUpdatingQuestion);
  EXPECT_FALSE(unloadedDuringUpdate);

  ASSERT_NE(waiting, nullptr);
  // The update has returned, but the unload waits for the next turn of the message loop, so the
  // waiting window is still there to be examined.
  EXPECT_TRUE(waiting->isVisible());
  EXPECT_EQ(waiting->FirstLine->text(), QStringLiteral("Updates in progress.."));
  EXPECT_EQ(waiting->SecondLine->text(), QStringLiteral("Waiting to exit"));
  EXPECT_TRUE(waiting->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(waiting->parentWidget(), &main);
  // Centres are whole pixels, so odd sizes can round by one on each axis; a total distance of 2
  // allows for that.
  EXPECT_LE((waiting->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2)
      << "centred on the main window";

  ASSERT_TRUE(unloadsSoon(main)) << "the finished update closes the program";
  EXPECT_EQ(unloaded.count(), 1);
  EXPECT_FALSE(main.bCloseOnFinished);
  EXPECT_TRUE(QTest::qWaitFor([&] { return waiting.isNull(); }, kPatienceMs)) << "the unload closed the waiting window";
}

TEST_F(CloseProtocol, TwoUpdatingServicesAskTwiceAndCloseAfterTheLastUpdate) {
  frmMain& main = open(2);
  ScopedScriptedUserInterface ui;
  ui->messageAnswers = {mb::Yes, mb::Yes, mb::Yes};
  bool unloadedAfterSecond = true;
  updateWhile(1, [&] {
    // Service 2's update runs nested inside service 1's, so both are busy when the close is
    // requested. The three answers go to the quit question and to one updating question per
    // service, and the request returns false.
    updateWhile(2, [&] { EXPECT_FALSE(main.requestClose(frmMain::vbFormControlMenu)); });
    // Service 2 has finished; service 1 still updates.
    QTest::qWait(50);
    unloadedAfterSecond = main.isUnloaded();
  });
  ASSERT_EQ(ui->messages.size(), 3u);
  EXPECT_EQ(ui->messages[1].text, kUpdatingQuestion);
  EXPECT_EQ(ui->messages[2].text, kUpdatingQuestion);
  EXPECT_FALSE(unloadedAfterSecond);
  EXPECT_EQ(main.waitingWindows().size(), 2) << "one more waiting window per Yes";
  EXPECT_TRUE(unloadsSoon(main));
}

TEST_F(CloseProtocol, AShutdownAsksNothingAndLetsTheRunningUpdateFinish) {
  frmMain& main = open(1);
  ScopedScriptedUserInterface ui;
  bool unloadedDuringUpdate = true;
  updateWhile(1, [&] {
    // No answers are scripted, so the empty message list below shows that neither the quit nor the
    // updating question was put. The pending state is the same as after a Yes: the flag is set and
    // one waiting window is out.
    main.closeForShutdown(15);
    main.closeForShutdown(2);  // a second signal changes nothing
    QTest::qWait(30);
    unloadedDuringUpdate = main.isUnloaded();
    EXPECT_TRUE(main.bCloseOnFinished);
    EXPECT_EQ(main.waitingWindows().size(), 1);
  });
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_FALSE(unloadedDuringUpdate);
  EXPECT_TRUE(unloadsSoon(main));
}

// Once the system has asked the program to close, no question, notice or dialog waits for a
// person: while the running update finishes, a question takes the answer of a box nobody
// answered and a dialog is cancelled unseen. The next program asks again.
TEST_F(CloseProtocol, AfterAShutdownNothingWaitsForAPerson) {
  frmMain& main = open(1);
  ScopedScriptedUserInterface ui;
  ui->messageAnswers = {mb::Yes, mb::Yes};
  int answer = 0;
  bool dialogShown = false;
  QDialog::DialogCode dialogResult = QDialog::Accepted;
  // This script would accept a dialog that was really shown, so `dialogShown` staying false and a
  // rejected result together show that the dialog was turned away before it appeared.
  ScopedModalScript script([&](QDialog& d) {
    dialogShown = true;
    d.accept();
  });
  updateWhile(1, [&] {
    main.closeForShutdown(15);
    answer = messageBox(QStringLiteral("Delete the output?"), mb::YesNo | mb::Question | mb::DefaultButton2);
    QDialog dialog(&main);
    execModal(dialog);
    dialogResult = QDialog::DialogCode(dialog.result());
  });
  // The question names its second button as default, which is No for a Yes/No box. The scripted
  // Yes answers are left untouched.
  EXPECT_EQ(answer, mb::No);
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(dialogResult, QDialog::Rejected);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_TRUE(unloadsSoon(main));
  // Destroying the main window ends the shutdown state, so the next question reaches the script
  // again and takes its first Yes.
  main_.reset();
  EXPECT_EQ(messageBox(QStringLiteral("Asked again?"), mb::YesNo), mb::Yes);
  EXPECT_EQ(ui->messages.size(), 1u);
}

// Answers the close confirmation only after the system has asked the program to close.
class ShutdownDuringQuestion : public ScriptedUserInterface {
 public:
  frmMain* main = nullptr;
  int messageBox(const QString& text, int style, const QString& caption, QWidget* owner) override {
    // The message list is still empty before the first question is recorded, so the shutdown is
    // requested once, ahead of the answer. The pointer is not owned and may be null.
    if (main && messages.empty()) main->closeForShutdown(15);
    return ScriptedUserInterface::messageBox(text, style, caption, owner);
  }
};

TEST_F(CloseProtocol, AShutdownWhileTheQuestionIsOpenClosesWhateverTheAnswer) {
  frmMain& main = open(1);
  auto* ui = new ShutdownDuringQuestion;
  ui->main = &main;
  ui->messageAnswers = {mb::No};
  // Ownership passes to the installed interface while `ui` stays as a plain pointer for reading
  // the record. The former interface comes back from the call and is kept for restoring.
  std::unique_ptr<UserInterface> previous = UserInterface::install(std::unique_ptr<UserInterface>(ui));
  main.close();
  // The count is copied first, because restoring the previous interface hands back this one and
  // destroys it, leaving `ui` dangling.
  const size_t asked = ui->messages.size();
  UserInterface::install(std::move(previous));
  EXPECT_EQ(asked, 1u);
  // The scripted answer was No, yet the window unloads: the shutdown request outranks the answer
  // to a question that was already open.
  EXPECT_TRUE(unloadsSoon(main));
}

// Service windows first (each closes its service), then the audio browser, the other windows
// from the last opened to the first, and only then the tray icon, the field definitions and the
// playout objects.
TEST(CloseProtocolOrder, TheUnloadClosesTheServiceWindowsFirstAndReleasesTheToolLast) {
  StartupEnvironment env(
      {QStringLiteral("/NOPREVCHECK"), QStringLiteral("/SILENT"), QStringLiteral("/Profile=Studio")});
  HookedOutputClass outputs;
  seedServicesWithOneOutput(2);
  QStringList order;
  frmMain* mainWindow = nullptr;
  ShellWindowOpeners openers;
  // The entry changes its wording if a service is still selected at this moment. The expected text
  // has the short form, so the selection must have been cleared before the browser is released.
  openers.releaseCartBrowser = [&] {
    order << (mainWindow && mainWindow->LastSelectedService ? QStringLiteral("audio browser, a service selected")
                                                            : QStringLiteral("audio browser"));
  };
  ScopedShellWindowOpeners scope(openers);
  frmMain main;
  mainWindow = &main;
  ASSERT_TRUE(main.start());
  for (int n = 1; n <= 2; ++n) {
    QObject::connect(main.ServiceWindows()[n - 1]->ServiceInfo(), &cKIVService::ServiceClosed, &main,
                     [&order, &main, n] {
                       // Once unloaded, the windows' deletion closes nothing more that counts.
                       if (!main.isUnloaded()) order << QStringLiteral("service %1").arg(n);
                     });
  }
  // A selection is made here so that the unload has one to clear; without it the check in the
  // release step would pass trivially.
  main.LastSelectedService = main.ServiceWindows()[1]->ServiceInfo();
  // By the time this signal comes, the tray icon and the playout settings must be gone, while the
  // windows closed earlier still see both.
  QObject::connect(&main, &frmMain::windowUnloaded, &main, [&] {
    order << QStringLiteral("unloaded, tray %1, playout %2")
                 .arg(main.trayIcon() ? "kept" : "gone", AudioSettingsInterface::current() ? "kept" : "gone");
  });

  // A pending close leaves a waiting window; a dialog opened later is still open at the unload.
  class Recorder : public QObject {
   public:
    Recorder(QStringList* order, frmMain* main) : order_(order), main_(main) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      // Each close event is noted with the state of the tray and playout objects at that moment,
      // which places the window closes before their release.
      if (event->type() == QEvent::Close) {
        *order_ << watched->objectName() + QStringLiteral(", tray ") + (main_->trayIcon() ? "kept" : "gone") +
                       QStringLiteral(", playout ") + (AudioSettingsInterface::current() ? "kept" : "gone");
      }
      // Returning false passes the event on, so the watched window still closes as usual.
      return false;
    }

   private:
    QStringList* order_;
    frmMain* main_;
  } recorder(&order, &main);
  QDialog leftOpen;
  leftOpen.setObjectName(QStringLiteral("dialog"));
  leftOpen.installEventFilter(&recorder);

  ScopedScriptedUserInterface ui;
  // One answer is enough: a close from code skips the quit question and asks about the running
  // update alone.
  ui->messageAnswers = {mb::Yes};
  updateWhile(main, outputs, 1, [&] {
    main.requestClose(frmMain::vbFormCode);
    ASSERT_EQ(main.waitingWindows().size(), 1);
    main.waitingWindows().front()->installEventFilter(&recorder);
    // The dialog is shown after the waiting window, so the last-opened-first rule closes the
    // dialog before the StatusForm in the expected order.
    leftOpen.show();
  });
  ASSERT_TRUE(unloadsSoon(main));
  EXPECT_EQ(order.join(QStringLiteral(" | ")).toStdString(),
            "service 1 | service 2 | audio browser | dialog, tray kept, playout kept | "
            "StatusForm, tray kept, playout kept | unloaded, tray gone, playout gone");
}

// A close while the settings dialog is open: the dialog is cancelled, and the window whose wait
// was running goes only after that wait has returned.
TEST_F(CloseProtocol, ACloseDuringTheSettingsDialogRunsOnceItsWaitHasReturned) {
  frmMain& main = open(1);
  QPointer<frmService> window = main.ServiceWindows()[0];
  // The properties entry applies to the active service, so its window is made active before the
  // menu is triggered.
  main.mdiArea()->setActiveSubWindow(window);
  ScopedScriptedUserInterface ui;
  ui->messageAnswers = {mb::Yes};
  bool rejected = false, queued = false, windowKeptDuringWait = false;
  QPointer<QDialog> opened;
  // Stands in for the real settings dialog with an empty one and keeps a guarded pointer, so the
  // step can tell when it is out even if it is deleted later.
  setSettingsDialogOpener([&](qint16, QWidget* owner) {
    auto* dialog = new QDialog(owner);
    QObject::connect(dialog, &QDialog::rejected, [&] { rejected = true; });
    dialog->show();
    opened = dialog;
    return dialog;
  });
  {
    StepWhenReady closeMeanwhile(
        "the settings dialog out", [&] { return opened && opened->isVisible(); },
        [&] {
          // The close returns false but is queued: the quit question has been answered with Yes,
          // and the unload must wait because this code runs inside the dialog's wait.
          EXPECT_FALSE(main.close());
          queued = main.closeQueued();
          // Read while the wait is still on the stack; the service window must be neither unloaded
          // nor deleted here, since the menu handler underneath still uses it.
          windowKeptDuringWait = window && !window->bUnloaded() && !main.isUnloaded();
        },
        [&] {
          if (opened) opened->reject();
        });
    // The trigger returns once the dialog has been cancelled, so the checks after this block see
    // the state right after the wait has unwound.
    main.menus().entry(QStringLiteral("mnuFileServiceProperties"))->trigger();
  }
  // The opener refers to locals of this test, so it is taken out before they go.
  setSettingsDialogOpener({});
  EXPECT_TRUE(queued);
  EXPECT_TRUE(rejected) << "the open dialog was cancelled";
  EXPECT_TRUE(windowKeptDuringWait);
  EXPECT_FALSE(main.isUnloaded()) << "not before the wait has returned to the main loop";
  ASSERT_TRUE(unloadsSoon(main));
  // The service window is deleted later than the unload is reported, so its pointer gets a wait of
  // its own.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, kPatienceMs));
}

TEST_F(CloseProtocol, AShutdownDuringAModalDialogClosesOnceTheDialogHasReturned) {
  frmMain& main = open(1);
  QDialog modal(&main);
  {
    StepWhenReady shutDown(
        "the modal dialog out", [&] { return modal.isVisible(); }, [&] { main.closeForShutdown(15); },
        [&] { modal.reject(); });
    // exec blocks here, and the shutdown request arrives from its own message loop. It cancels the
    // dialog, exec returns, and the unload stays queued until the loop turns again in unloadsSoon.
    modal.exec();
  }
  EXPECT_EQ(modal.result(), QDialog::Rejected);
  EXPECT_FALSE(main.isUnloaded()) << "nothing unloads under the dialog's loop";
  EXPECT_TRUE(main.closeQueued());
  EXPECT_TRUE(unloadsSoon(main));
}

TEST(WaitingWindow, LoadingAloneCentresItOnTheScreenAboveOtherWindows) {
  // Constructed without a parent and not shown, so the placement on the primary screen must
  // already be done by the constructor. With the main window as parent it is centred on that
  // instead.
  StatusForm waiting;
  EXPECT_TRUE(waiting.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(waiting.windowFlags().testFlag(Qt::Tool)) << "not in the task bar";
  EXPECT_FALSE(waiting.windowFlags().testFlag(Qt::WindowTitleHint));
  EXPECT_EQ(waiting.FirstLine->text(), QString());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE((waiting.geometry().center() - screen.center()).manhattanLength(), 2);
  EXPECT_EQ(waiting.FirstLine->alignment(), Qt::AlignCenter);
  EXPECT_TRUE(waiting.FirstLine->font().bold());
}

TEST(ZipStatusWindow, BarsStayWithinTheirRangeAndCancelIsNotedUntilTheWindowCloses) {
  frmZipStatus zip;
  EXPECT_EQ(zip.windowTitle(), QStringLiteral("Zipping - "));
  EXPECT_TRUE(zip.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Values below 0 become 0 and values above 100 become 100, so -5 shows as 0, 42 stays and 250
  // shows as 100, on both bars alike.
  for (auto [given, shown] : {std::pair{-5, 0}, {42, 42}, {250, 100}}) {
    zip.setMinorProgress(static_cast<qint16>(given));
    zip.setMajorProgress(static_cast<qint16>(given));
    EXPECT_EQ(zip.prgMinor->value(), shown);
    EXPECT_EQ(zip.prgMajor->value(), shown);
  }
  zip.show();
  EXPECT_FALSE(zip.CancelOption);
  zip.cmdCancel->click();
  // The click just sets a flag for the running work to read. Closing the window clears it, so it
  // has to be read before the close.
  EXPECT_TRUE(zip.CancelOption);
  zip.close();
  EXPECT_FALSE(zip.CancelOption);
}

}  // namespace
}  // namespace kestrune::test
