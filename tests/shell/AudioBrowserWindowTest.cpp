// The audio browser window: its caption, putting it away with Escape or the close box, a choice,
// the size limits of each view mode, the unload at shut-down, the main window's hidden instance
// and its Cart Browser entry, the manual entry window opened for the active service, and Browse
// with the real browser, also while the program closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "HookedOutput.h"
#include "ShellTestSupport.h"
#include "common/RegistryTools.h"
#include "console/ui/frmManualKIV.h"
#include "console/ui/frmService.h"
#include "platform/EventWait.h"
#include "playout/CartStore.h"
#include "playout/ui/uAudioBrowser.h"
#include "shell/AudioBrowserOpeners.h"
#include "shell/MainMenus.h"
#include "shell/frmAudioBrowser.h"
#include "shell/frmMain.h"
#include "support/Patience.h"
#include "widgets/DialogMetrics.h"
#include "widgets/TopmostWindow.h"

namespace kestrune::test {
namespace {

// Drives a real audio browser window over a small seeded cart store and checks what it shows,
// returns and leaves behind. The fixture makes the store current before a window exists and
// withdraws it afterwards; the form reads the carts through that shared pointer. A browse blocks
// its caller until the browser is put away, so those tests arm a step beforehand that acts from
// inside the wait. The later tests run a whole main window, where the browser is created by the
// installed openers and released by the close.
void seedCarts(CartStore& store) {
  // For i = 2 this stores number S102, library reference HD-2, title Song 2 and Artist 2. Number
  // and reference differ on purpose of lookup: the tests type one and read back the other.
  for (int i = 1; i <= 3; ++i) {
    PlayoutCart c;
    c.number = QStringLiteral("S10%1").arg(i);
    c.libraryReference = QStringLiteral("HD-%1").arg(i);
    c.itemTitle = QStringLiteral("Song %1").arg(i);
    c.artistName[0] = QStringLiteral("Artist %1").arg(i);
    c.totalLength = 180;
    store.store(c);
  }
}

// Picks the cart of that title in the browser's list, as the user would with Enter.
void choose(frmAudioBrowser* browser, const QString& title) {
  QTreeWidget* list = browser->browser()->list();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    // Column 1 of the list holds the title; rows that do not match are passed over, and the first
    // match ends the search.
    if (list->topLevelItem(i)->text(1) != title) continue;
    list->setFocus();
    // The current row has to be set before the key goes out, because Return acts on the current
    // row of the list.
    list->setCurrentItem(list->topLevelItem(i));
    QTest::keyClick(list, Qt::Key_Return);
    return;
  }
  // This records a failure without leaving the calling test, so a missing title shows up by name
  // and the caller's later checks still run.
  ADD_FAILURE() << "no cart " << title.toStdString();
}

// Gives each test three carts in a store that is current for the test's lifetime. Windows are
// locals of the test bodies, so they are gone before the fixture withdraws the store.
class AudioBrowserForm : public ::testing::Test {
 protected:
  AudioBrowserForm() {
    seedCarts(store_);
    CartStore::setCurrent(&store_);
  }
  // The destructor body runs before the members are destroyed, so the global pointer is cleared
  // while store_ still exists and is not left pointing at a dead store.
  ~AudioBrowserForm() override { CartStore::setCurrent(nullptr); }
  void showAndActivate(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    // A failed ASSERT here returns from this helper alone; the test that called it carries on with
    // a window that may not be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }
  ScopedMachineRoot root_;
  CartStore store_;
};

TEST_F(AudioBrowserForm, TheCaptionShowsTheDescription) {
  frmAudioBrowser w;
  EXPECT_FALSE(w.isLoaded()) << "made, not loaded";
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Audio Browser"));
  // A single blank counts as a description and stays in the title bar. The default caption comes
  // back for a text without characters, which is what `*text` tests for below.
  for (const char* text : {"Choose the first item...", " ", ""}) {
    w.setDescription(QString::fromLatin1(text));
    EXPECT_EQ(w.Description(), QString::fromLatin1(text));
    EXPECT_EQ(w.windowTitle(), *text ? QString::fromLatin1(text) : QStringLiteral("Audio Browser"));
  }
  EXPECT_TRUE(w.isLoaded()) << "writing a property loads it";
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(AudioBrowserForm, EscapeAndTheCloseBoxPutItAwayCancelledAndAChoiceNot) {
  frmAudioBrowser w;
  showAndActivate(&w);
  EXPECT_EQ(w.browser()->list()->topLevelItemCount(), 3);
  EXPECT_EQ(w.browser()->cartStore(), &store_);

  // The key is sent to the search box, not to the window, so this also covers Escape reaching the
  // form while a child has the focus.
  QTest::keyClick(w.browser()->searchBox(), Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.Cancelled());
  EXPECT_TRUE(w.isLoaded());
  showAndActivate(&w);
  EXPECT_FALSE(w.Cancelled()) << "showing it again starts afresh";

  // close() returns false because the form refuses the close and hides itself instead. That is why
  // it stays loaded and keeps its store, unlike after Unload.
  EXPECT_FALSE(w.close());
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.Cancelled());
  EXPECT_TRUE(w.isLoaded());
  EXPECT_EQ(w.browser()->cartStore(), &store_) << "the close box keeps the browser";

  // Showing the form again clears Cancelled, which the close box has just set; without it the
  // check after the choice would see the old value.
  showAndActivate(&w);
  choose(&w, QStringLiteral("Song 2"));
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Cancelled());
  EXPECT_EQ(w.HDReference(), QStringLiteral("HD-2"));

  // Writing the reference moves the browser to that item.
  w.setHDReference(QStringLiteral("S103"));
  // A cart number was written and the library reference is read back: S103 finds the third cart,
  // whose reference is HD-3.
  EXPECT_EQ(w.HDReference(), QStringLiteral("HD-3"));
}

TEST_F(AudioBrowserForm, EachViewModeKeepsTheWindowWithinItsLimits) {
  frmAudioBrowser w;
  showAndActivate(&w);
  // Limits are given in twips and window sizes in pixels, so each expected size is converted for
  // this window before it is compared.
  auto px = [&w](int twips) { return twipsToPixelsX(&w, twips); };
  auto py = [&w](int twips) { return twipsToPixelsY(&w, twips); };
  // Mode 2 at load: the width starts at its minimum, the height is fixed.
  EXPECT_EQ(w.browser()->ViewMode(), 2);
  EXPECT_EQ(w.size(), QSize(px(5610), py(7060)));
  w.resize(px(20000), py(3000));
  // The width of 20000 is accepted as asked, while the requested height of 3000 is pulled back to
  // 7060.
  EXPECT_EQ(w.size(), QSize(px(20000), py(7060)));

  w.browser()->setViewMode(1);
  // Both axes have equal lower and upper bounds here, so the switch itself resizes the window and
  // the resize to 6000 by 6000 has no effect.
  EXPECT_EQ(w.limits(), (frmAudioBrowser::SizeLimits{10950, 9000, 10950, 9000}));
  EXPECT_EQ(w.size(), QSize(px(10950), py(9000)));
  w.resize(px(6000), py(6000));
  EXPECT_EQ(w.size(), QSize(px(10950), py(9000)));

  w.browser()->setViewMode(3);
  w.resize(px(6000), py(2500));
  EXPECT_EQ(w.size(), QSize(px(6000), py(2500)));
  w.resize(px(1000), py(1000));
  // In mode 3 both sides can shrink, down to a floor: 6000 by 2500 was kept, but 1000 by 1000 is
  // raised to 5610 by 2000.
  EXPECT_EQ(w.size(), QSize(px(5610), py(2000)));

  EXPECT_FALSE(frmAudioBrowser::limitsOfViewMode(4)) << "any other mode keeps the limits";
}

TEST_F(AudioBrowserForm, TheUnloadStopsTheBrowserAndKeepsItsSettings) {
  frmAudioBrowser w;
  showAndActivate(&w);
  w.browser()->setViewMode(3);
  QTest::keyClicks(w.browser()->searchBox(), QStringLiteral("Song"));
  // The typed search must be running at this point, otherwise the check after Unload would pass
  // with nothing to stop.
  ASSERT_TRUE(w.browser()->ActivityRunning());
  w.Unload();
  EXPECT_FALSE(w.browser()->ActivityRunning());
  EXPECT_EQ(w.browser()->cartStore(), nullptr);
  EXPECT_EQ(w.browser()->list()->topLevelItemCount(), 0);
  EXPECT_FALSE(w.isVisible());
  // Unload hides the form without marking it cancelled, so a caller can tell it apart from Escape
  // and the close box.
  EXPECT_FALSE(w.Cancelled());
  // Mode 3 differs from the mode 2 found at load, so reading 3 shows that the changed value was
  // stored.
  EXPECT_EQ(RegistryTools::ReadLong(RegistryTools::HKEY_CURRENT_USER,
                                    QStringLiteral("Software\\Kestrune\\Soundrack3\\AudioBrowser"),
                                    QStringLiteral("ViewMode")),
            3);
}

TEST_F(AudioBrowserForm, BrowseTakesTheChosenCartIntoTheManualEntryWindow) {
  frmAudioBrowser browser;
  // The manual entry window finds its browser through this global. It points at a local, so it is
  // reset before the test returns.
  setAudioBrowser(&browser);
  frmManualKIV* manual = frmManualKIV::load(nullptr);
  showAndActivate(manual);
  manual->cartNumberBox()->setText(QStringLiteral("S101"));
  bool lined = false;
  bool topmost = false;
  QString caption;
  {
    // cmdBrowse_Click blocks until the browser is put away, so the step is armed first and runs
    // from inside that wait. Position, topmost state and caption are noted there because the
    // browse undoes the last two before it returns.
    StepWhenReady pick(
        "the browser out and active during the browse", [&] { return shownAndActive(&browser); },
        [&] {
          lined = browser.frameGeometry().right() == manual->frameGeometry().right();
          topmost = isTopmost(&browser);
          caption = browser.windowTitle();
          EXPECT_EQ(browser.HDReference(), QStringLiteral("HD-1")) << "it opens at the typed cart";
          choose(&browser, QStringLiteral("Song 3"));
        },
        [&] { browser.hide(); });
    manual->cmdBrowse_Click();
    // Without this check a browse that came back before the step had acted would go unnoticed.
    EXPECT_TRUE(pick.stepped());
  }
  EXPECT_TRUE(lined);
  EXPECT_TRUE(topmost);
  EXPECT_EQ(caption, QStringLiteral("Choose the first item..."));
  EXPECT_EQ(browser.windowTitle(), QStringLiteral("Audio Browser"));
  EXPECT_FALSE(isTopmost(&browser));
  // The box held S101 before the browse; the chosen cart's number replaces it and its title fills
  // the item name.
  EXPECT_EQ(manual->cartNumberBox()->text(), QStringLiteral("S103"));
  EXPECT_EQ(manual->itemNameBox()->text(), QStringLiteral("Song 3"));

  {
    StepWhenReady escape(
        "the browser out and active for the second browse", [&] { return shownAndActive(&browser); },
        [&] { QTest::keyClick(browser.browser()->list(), Qt::Key_Escape); }, [&] { browser.hide(); });
    manual->cmdBrowse_Click();
    EXPECT_TRUE(escape.stepped());
  }
  // A browse ended with Escape leaves the result of the earlier one in the box.
  EXPECT_EQ(manual->cartNumberBox()->text(), QStringLiteral("S103"));
  delete manual;
  setAudioBrowser(nullptr);
}

// ---- With the main window ----------------------------------------------------------------------

TEST(AudioBrowserMainWindow, StartUpMakesItHiddenTheMenuShowsItAndTheUnloadReleasesIt) {
  StartupEnvironment env(
      {QStringLiteral("/NOPREVCHECK"), QStringLiteral("/SILENT"), QStringLiteral("/Profile=Studio")});
  // The openers have to be in place before start(), which creates the hidden browser through them.
  ScopedShellWindowOpeners openers(audioBrowserOpeners());
  frmMain main;
  ASSERT_TRUE(main.start());
  QPointer<frmAudioBrowser> browser = qobject_cast<frmAudioBrowser*>(AudioBrowser());
  ASSERT_TRUE(browser);
  EXPECT_FALSE(browser->isVisible());
  // Start-up constructs the browser without loading it; the menu entry below does the loading when
  // it shows the window.
  EXPECT_FALSE(browser->isLoaded());

  main.menus().entry(QStringLiteral("mnuCartBrowser"))->trigger();
  EXPECT_TRUE(browser->isVisible());
  EXPECT_TRUE(browser->isLoaded());
  EXPECT_EQ(browser->browser()->cartStore(), CartStore::current());
  EXPECT_EQ(browser->windowHandle()->transientParent(), nullptr) << "a browser of its own";
  EXPECT_EQ(main.menus().entry(QStringLiteral("mnuCartBrowser"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F1")));

  ASSERT_TRUE(main.requestClose(frmMain::vbFormCode));
  // The close deletes the browser, so the guarded pointer turns null and the global accessor
  // returns null as well.
  EXPECT_TRUE(browser.isNull());
  EXPECT_EQ(AudioBrowser(), nullptr);
  EXPECT_TRUE(RegistryTools::KeyExists(RegistryTools::HKEY_CURRENT_USER,
                                       QStringLiteral("Software\\Kestrune\\Soundrack3\\AudioBrowser")));
}

TEST(AudioBrowserMainWindow, BrowseEndsWhenTheProgramClosesMeanwhile) {
  StartupEnvironment env(
      {QStringLiteral("/NOPREVCHECK"), QStringLiteral("/SILENT"), QStringLiteral("/Profile=Studio")});
  ScopedShellWindowOpeners openers(audioBrowserOpeners());
  frmMain main;
  ASSERT_TRUE(main.start());
  // As in the program: the handlers run in the main loop, so the browse's wait is one deeper.
  main.setMainLoopLevel(1);
  QPointer<frmManualKIV> manual = frmManualKIV::load(&main);
  manual->showModeless();
  manual->cartNumberBox()->setText(QStringLiteral("typed"));
  QPointer<kestrune::AudioBrowserWindow> browser = AudioBrowser();
  bool browseReturned = false;
  bool browserWasOut = false;
  {
    StepWhenReady close(
        "the browser out during the browse", [&] { return browser && browser->isVisible(); },
        [&] {
          browserWasOut = true;
          main.requestClose(frmMain::vbFormCode);
        },
        [&] {
          if (browser) browser->hide();
        });
    // The browse is posted so that it starts from the message loop that `eventually` runs. The
    // close then arrives inside the browse's own nested wait and has to hold back until that wait
    // has unwound.
    QTimer::singleShot(0, &main, [&] {
      manual->cmdBrowse_Click();
      browseReturned = true;
    });
    // The close puts the windows away, waits for the browse to return, then runs.
    EXPECT_TRUE(eventually("the program unloaded", [&] { return main.isUnloaded(); }));
  }
  EXPECT_TRUE(browserWasOut);
  EXPECT_TRUE(browseReturned);
  EXPECT_TRUE(browser.isNull());
  EXPECT_EQ(AudioBrowser(), nullptr);
  // Deferred deletions may still be queued after the wait, so they are delivered explicitly before
  // the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(manual.isNull()) << "the window went once its browse had returned";
}

using ManualEntryMenu = TwoServicesWindow;

TEST_F(ManualEntryMenu, TheMenuOpensOneWindowPresetForTheActiveService) {
  ScopedShellWindowOpeners openers(audioBrowserOpeners());
  cKIVService* service = window(2)->ServiceInfo();
  service->PresenterFullName = QStringLiteral("Sam Jones");
  service->PresenterLoginName = QStringLiteral("sjones");
  service->ShowReference = QStringLiteral("DRIVE");
  service->ShowTitle = QStringLiteral("Drive Time");
  // The menu entry works on the active service window, so the sub-window is activated after its
  // service fields are filled and before the trigger.
  main_.mdiArea()->setActiveSubWindow(window(2));
  trigger("mnuSetManually");
  QPointer<frmManualKIV> manual = frmManualKIV::instance();
  ASSERT_TRUE(manual);
  EXPECT_TRUE(manual->isVisible());
  EXPECT_EQ(manual->parentWidget(), &main_);
  EXPECT_EQ(manual->UpdateService(), &window(2)->console());
  EXPECT_EQ(manual->presenterFullnameBox()->text(), QStringLiteral("Sam Jones"));
  EXPECT_EQ(manual->presenterReferenceBox()->text(), QStringLiteral("sjones"));
  EXPECT_EQ(manual->showReferenceBox()->text(), QStringLiteral("DRIVE"));
  EXPECT_EQ(manual->showTitleBox()->text(), QStringLiteral("Drive Time"));

  // Again for the other service: the same window, pointed at it.
  window(1)->ServiceInfo()->ShowTitle = QStringLiteral("Late Show");
  main_.mdiArea()->setActiveSubWindow(window(1));
  trigger("mnuSetManually");
  // The second trigger reuses the existing window: its target moves from the console of window 2
  // to that of window 1, and the show title follows.
  EXPECT_EQ(frmManualKIV::instance(), manual.data());
  EXPECT_EQ(manual->UpdateService(), &window(1)->console());
  EXPECT_EQ(manual->showTitleBox()->text(), QStringLiteral("Late Show"));
  delete manual.data();
}

}  // namespace
}  // namespace kestrune::test
