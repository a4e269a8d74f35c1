// The manual entry window: the lines it hands to the service window for each page (and what they
// do there), the cart look-up against the cart store, library items dropped on it, Ctrl+Tab, and
// browsing for a cart in the audio browser, also when a window goes away meanwhile.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ConsoleTestSupport.h"
#include "console/ManualEntryModel.h"
#include "console/ui/AudioBrowserWindow.h"
#include "console/ui/ManualPageStrip.h"
#include "console/ui/frmManualKIV.h"
#include "platform/EventWait.h"
#include "playout/CartStore.h"
#include "service/OutputKinds.h"
#include "service/OutputRoles.h"
#include "widgets/TopmostWindow.h"

namespace kestrune::test {
namespace {

using Model = ManualEntryModel;

// A relay output that records every line it is given.
class RecordingRelay : public ConsoleOutput, public iKIVRelayOutput {
 public:
  RecordingRelay(QStringList* journal, QStringList* lines)
      : ConsoleOutput(journal, outputtype::KIVRelay), lines_(lines) {}
  void SendMessageToNetwork(const QString& line, const QString& = QString()) override { lines_->append(line); }
  void ReportLoop() override {}
  bool HoldsControl() const override { return false; }
  QString RelayAddress() const override { return QStringLiteral("studio-b"); }
  qint16 RelayPort() const override { return 2; }

 private:
  QStringList* lines_;
};

// An audio browser that a test drives: its next showing runs `onShown` once, from the event loop.
class FakeBrowser : public AudioBrowserWindow {
 public:
  QString reference;
  QString description;
  bool cancelled = false;
  bool shownTopmost = false;
  std::function<void(FakeBrowser*)> onShown;
  QString HDReference() override { return reference; }
  void setHDReference(const QString& r) override { reference = r; }
  QString Description() const override { return description; }
  void setDescription(const QString& d) override { description = d; }
  bool Cancelled() const override { return cancelled; }
  void Unload() override {}

 protected:
  // Notes the topmost state after the base class has handled the showing. The script is put off to
  // the event loop, since hiding or deleting the window inside its own show event would pull it
  // away from the code showing it. With `this` as context the call is dropped if the browser is
  // destroyed first.
  void showEvent(QShowEvent* event) override {
    AudioBrowserWindow::showEvent(event);
    shownTopmost = isTopmost(this);
    QTimer::singleShot(0, this, [this] {
      // Moved out and cleared before the call, because the script may install a successor or
      // destroy the browser; nothing after the call uses a member.
      std::function<void(FakeBrowser*)> once = std::move(onShown);
      onShown = nullptr;
      if (once) once(this);
    });
  }
};

PlayoutCart cart(const char* number, const char* reference, const char* title, const char* artist, float extro,
                 qint32 category = 1) {
  PlayoutCart c;
  c.number = QString::fromLatin1(number);
  c.libraryReference = QString::fromLatin1(reference);
  c.itemTitle = QString::fromUtf8(title);
  c.artistName[0] = QString::fromUtf8(artist);
  c.extro = extro;
  c.categoryNumber = category;
  // The blanks matter: notes are taken over as stored, while title and artist are trimmed.
  c.studioNotes = QStringLiteral("  as stored ");
  return c;
}

// Registers the recording relay as the relay output class and fills a cart store. Tests of the
// lines use model_ alone; tests of the window open the service and follow what is typed through
// the model to the relay, in relayed_, and to the service's items.
class ManualEntry : public ConsoleTest {
 protected:
  ManualEntry() {
    // Registered before service() opens the console, so that the console's relay output is made by
    // this function.
    relays_ = std::make_unique<outputfactory::ScopedOutputClass>(
        outputtype::KIVRelay, [this] { return std::make_shared<RecordingRelay>(&journal_, &relayed_); });
    // Each cart serves a case: 123 has blanks to trim, 124 a negative extro, S100 a letter in its
    // number and a library reference, and C7 a category that makes an advert.
    store_.store(cart("123", "", "  Night Bus Home ", " The Quays ", 42.5f));
    store_.store(cart("124", "", "Backwards", "Nobody", -3.0f));
    store_.store(cart("S100", "HD-1", "Station ident", "", 4.0f, 9));
    PlayoutCart advert = cart("C7", "", "Advert", "Shop", 30.0f, 5);
    advert.categoryInfo = QStringLiteral("Com");
    store_.store(advert);
    CartStore::setCurrent(&store_);
    model_.store = &store_;
  }
  // A window that a test left open goes first, while the store is still set. It is deleted
  // directly, without relying on an event loop for a deferred deletion.
  ~ManualEntry() override {
    if (frmManualKIV* w = frmManualKIV::instance()) delete w;
    CartStore::setCurrent(nullptr);
  }

  // The service window of service 1, with one relay output.
  ServiceConsole& service() {
    // Opened on first use, so the tests of the model alone need no console. Later calls return the
    // same service, and its items last from one window to the next within a test.
    if (!console_) {
      seedService(1, QStringLiteral("Radio One"), {}, {{outputtype::KIVRelay, 1}});
      open(1);
    }
    return *console_;
  }
  frmManualKIV* window() {
    frmManualKIV* w = frmManualKIV::load(nullptr);
    w->setUpdateService(&service());
    w->showModeless();
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    return w;
  }
  // A finished window is deleted by a deferred request, which normally waits for an event loop;
  // this delivers those requests at once.
  static void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Drags `text` over the box at its centre, and drops it when it may be dropped; true when taken.
  static bool dragAndDrop(frmManualKIV* w, QWidget* over, const QString& text, bool drop = true) {
    QMimeData data;
    data.setText(text);
    // The events go to the window itself, so the box's centre is given in window coordinates and
    // the window works out which box it is over.
    const QPointF at = over->mapTo(w, over->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    // With `drop` false the answer is that of the drag entering, which is enough to check a
    // refusal.
    if (!enter.isAccepted() || !drop) return enter.isAccepted();
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dropped);
    return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
  }

  CartStore store_{CartStore::defaultPath()};
  QStringList relayed_;
  std::unique_ptr<outputfactory::ScopedOutputClass> relays_;
  Model model_;
};

// ---- The lines ---------------------------------------------------------------------------------

TEST_F(ManualEntry, PresenterAndShowLinesCarryTypedTextAsOneValueEach) {
  // Characters with a meaning in a line are written as their hex code in braces: quote 22, comma
  // 2C, equals sign 3D, opening brace 7B, line ends 0D and 0A. A closing brace needs none, so
  // "{22}" becomes "{7B}22}" and is not read back as a quote. Without the escape, typed text such
  // as Fullname= could pass for a parameter of its own.
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {
      {"", ""},
      {"  Sam  ", "  Sam  "},  // taken as typed
      {"Sam \"DJ\" Jones", "Sam {22}DJ{22} Jones"},
      {"a, b", "a{2C} b"},
      {"{22}", "{7B}22}"},
      {"x Fullname=\"evil", "x Fullname{3D}{22}evil"},
      {"line\r\nbreak", "line{0D}{0A}break"},
  };
  for (const auto& c : cases) {
    model_.page = Model::kPageShowInfo;
    model_.presenterReference = model_.presenterFullname = model_.showReference = model_.showTitle =
        QString::fromLatin1(c.typed);
    const QString w = QString::fromLatin1(c.written);
    EXPECT_EQ(model_.okLines(), (QStringList{QStringLiteral("SET_PRESENTER  Presenter=\"%1\" Fullname=\"%1\"").arg(w),
                                             QStringLiteral("SET_SHOW  Show=\"%1\" Title=\"%1\"").arg(w)}))
        << c.typed;
  }
}

TEST_F(ManualEntry, AnItemPageSendsOneLineWithTheItemText) {
  const struct {
    int page;
    const char* command;
  } pages[] = {{Model::kPageComingUp, "SET_COMINGSOON_ITEM  "},
               {Model::kPageNext, "SET_NEXT_ITEM  "},
               {Model::kPageNow, "SET_CURRENT_ITEM  "}};
  model_.itemName = QStringLiteral("  Night \"Bus\", {22} Home ");
  // Each artist keeps its place: an empty first one does not let the second move up, and blanks
  // alone count as empty.
  model_.artist = {QString(), QStringLiteral(" Second "), QStringLiteral("   ")};
  model_.notes = QStringLiteral("   ");
  model_.itemType = itemtype::kAdvert;
  for (const auto& p : pages) {
    model_.page = p.page;
    const QStringList lines = model_.okLines();
    ASSERT_EQ(lines.size(), 1);
    const QString command = QString::fromLatin1(p.command);
    ASSERT_TRUE(lines[0].startsWith(command + QStringLiteral("AppVer=\""))) << lines[0].toStdString();
    PlayoutItem read;
    read.fromText(lines[0].mid(command.size()));
    EXPECT_EQ(read.itemType, itemtype::kAdvert);
    EXPECT_EQ(read.itemTitle, QStringLiteral("Night \"Bus\", {22} Home"));
    EXPECT_EQ(read.artistName, (std::array<QString, 3>{QString(), QStringLiteral("Second"), QString()}));
    EXPECT_EQ(read.notes, QString()) << "blank notes stay unset";
    EXPECT_TRUE(read.timeStamp.isValid());
    EXPECT_FALSE(lines[0].contains(QLatin1Char(','))) << "an item text holds no raw comma";
  }
}

TEST_F(ManualEntry, TheCartNumberBringsItsCartsLengthsOnlyWhenItIsANumber) {
  // A text that is a number other than 0 goes with the item even when no cart has it, as 999 does;
  // other text goes only when the store knows it, so S100 stays and S999 is dropped. Both lengths
  // come from the cart's extro: 42.5 for 123, and 0 for 124, whose extro is -3.
  const struct {
    const char* typed;
    const char* cartNumber;
    bool cart;
    float lengths;
  } cases[] = {
      {"0", "", false, 0},
      {"abc", "", false, 0},
      {"   ", "", false, 0},
      {"  123  ", "123", true, 42.5f},
      {"124", "124", true, 0},         // a negative extro gives 0
      {"999", "999", false, 0},        // no such cart: the number goes all the same
      {" S100 ", "S100", true, 4.0f},  // letters first: only a cart the store has
      {"S999", "", false, 0},
  };
  model_.page = Model::kPageNow;
  for (const auto& c : cases) {
    model_.cartNumber = QString::fromLatin1(c.typed);
    const PlayoutItemPtr item = model_.item();
    EXPECT_EQ(item->cartNumber, QString::fromLatin1(c.cartNumber)) << c.typed;
    EXPECT_EQ(bool(item->cart), c.cart) << c.typed;
    EXPECT_EQ(item->estimatedLength, c.lengths) << c.typed;
    EXPECT_EQ(item->scheduledLength, c.lengths) << c.typed;
  }
}

TEST_F(ManualEntry, ACartFillsTheItemFieldsAndItsCategoryTheType) {
  model_.artist = {QStringLiteral("old 1"), QStringLiteral("old 2"), QStringLiteral("old 3")};
  model_.cartNumber = QStringLiteral("123");
  ASSERT_TRUE(model_.readCartsDetails());
  EXPECT_EQ(model_.itemName, QStringLiteral("Night Bus Home"));
  // The cart has only a first artist, so the other two keep what was there.
  EXPECT_EQ(model_.artist, (std::array<QString, 3>{"The Quays", "old 2", "old 3"}));
  EXPECT_EQ(model_.notes, QStringLiteral("  as stored "));
  EXPECT_EQ(model_.itemType, itemtype::kSong);

  // Unknown carts, blanks and an untrimmed number change nothing.
  for (const char* typed : {"404", "   ", " 123"}) {
    model_.itemName = QStringLiteral("kept");
    model_.cartNumber = QString::fromLatin1(typed);
    // The look-up takes the number exactly as it stands, so " 123" finds nothing here, although
    // item() trims it before looking.
    EXPECT_FALSE(model_.readCartsDetails()) << typed;
    EXPECT_EQ(model_.itemName, QStringLiteral("kept"));
  }

  const struct {
    qint32 category;
    qint32 type;
  } categories[] = {{-2, itemtype::kSong},
                    {0, itemtype::kSong},
                    {1, itemtype::kSong},
                    {5, itemtype::kAdvert},  // the library's "Com"
                    {9, itemtype::kJingle}};
  for (const auto& c : categories) EXPECT_EQ(model_.typeForCategory(c.category), c.type) << c.category;
}

TEST_F(ManualEntry, OnlyLibraryItemsWithANumericReferenceMayBeDropped) {
  // The marker is matched in its exact case and as a whole word, with blanks before it allowed.
  // The reference may be quoted and may follow other fields, but must be a number other than 0.
  const struct {
    const char* text;
    bool droppable;
  } cases[] = {
      {"!KRHardDiskItem Reference=1", true},
      {"  !KRHardDiskItem Title=\"x\" Reference=\"1\"", true},
      {"!krharddiskitem Reference=1", false},
      {"!KRHardDiskItems Reference=1", false},
      {"!KRHardDiskItem Reference=0", false},
      {"!KRHardDiskItem Reference=HD", false},
      {"!KRHardDiskItem", false},
      {"Reference=1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Model::isDroppable(QString::fromLatin1(c.text)), c.droppable) << c.text;
}

TEST_F(ManualEntry, CtrlTabTogglesBetweenTheFirstTwoPages) {
  // Indexed by the page it starts from: 0 and 1 swap, and pages 2 and 3 both lead to 1.
  const int after[] = {1, 0, 1, 1};
  for (int page = 0; page < 4; ++page) {
    model_.page = page;
    model_.ctrlTab();
    EXPECT_EQ(model_.page, after[page]) << page;
  }
}

// ---- The window ------------------------------------------------------------------------------

TEST_F(ManualEntry, TheWindowOpensOnTheCurrentItemWithItsTypes) {
  frmManualKIV* w = window();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Update KIV"));
  EXPECT_TRUE(isTopmost(w));
  EXPECT_FALSE(w->isModal());
  EXPECT_EQ(w->currentPage(), Model::kPageNow);
  EXPECT_TRUE(w->itemFrame()->isVisible());
  EXPECT_FALSE(w->infoFrame()->isVisible());
  QStringList types;
  for (int i = 0; i < w->itemTypeList()->count(); ++i)
    types << w->itemTypeList()->itemText(i) + QLatin1Char('=') + w->itemTypeList()->itemData(i).toString();
  EXPECT_EQ(types,
            (QStringList{"SONG=7", "JINGLE=3", "ADVERT=4", "CART=2", "VOICE=9", "NEWSAUDIO=42", "NEWSSTORY=41"}));
  EXPECT_EQ(w->itemTypeList()->currentIndex(), 0);
  EXPECT_EQ(frmManualKIV::load(nullptr), w) << "one window at a time";
}

TEST_F(ManualEntry, OKOnEachPageReachesTheServiceAndItsRelayThenUnloads) {
  // The current item, typed with a quote, a comma and an escape.
  QPointer<frmManualKIV> w = window();
  const QString typed = QStringLiteral("Night \"Bus\", {22} Home");
  QTest::keyClicks(w->cartNumberBox(), QStringLiteral("S100"));
  // The cart number has just filled in "Station ident", so the name is cleared before typing. The
  // type set below likewise replaces the jingle type the cart brought.
  w->itemNameBox()->clear();
  QTest::keyClicks(w->itemNameBox(), typed);
  QTest::keyClicks(w->artistBox(1), QStringLiteral("The Quays"));
  w->itemTypeList()->setCurrentIndex(2);
  // Taken before the click, because OK closes the window and its model with it.
  const QStringList expected = w->model().okLines();
  QTest::mouseClick(w->okButton(), Qt::LeftButton);
  EXPECT_EQ(relayed_, expected);
  EXPECT_TRUE(relayed_.value(0).contains(QStringLiteral("ItemTitle=\"Night {22}Bus{22}{2C} {7B}22} Home\"")));
  cKIVService& s = *service().ServiceInfo();
  // The quote, the comma and the typed {22} come back unchanged from the escaped line.
  EXPECT_EQ(s.CurrentItem()->itemTitle, typed);
  EXPECT_EQ(s.CurrentItem()->artistName[0], QStringLiteral("The Quays"));
  EXPECT_EQ(s.CurrentItem()->itemType, itemtype::kAdvert);
  EXPECT_EQ(s.CurrentItem()->cartNumber, QStringLiteral("S100"));
  ASSERT_TRUE(s.CurrentItem()->cart) << "the service found the cart in the store";
  EXPECT_EQ(s.CurrentItem()->estimatedLength, 4.0f);
  // OK hides the window at once; the object itself lasts until the deferred deletion is carried
  // out.
  EXPECT_FALSE(w->isVisible());
  deleteLaterNow();
  EXPECT_TRUE(w.isNull());

  // The next and coming-soon items.
  const struct {
    int page;
    std::function<PlayoutItemPtr()> slot;
  } items[] = {{Model::kPageNext, [&s] { return s.NextItem(1); }},
               {Model::kPageComingUp, [&s] { return s.ComingSoonItem(); }}};
  // The page decides the slot: the next page fills next item 1. Each round loads a new window, as
  // the previous one is gone by then.
  for (const auto& i : items) {
    w = window();
    w->pages()->setCurrentPage(i.page);
    w->itemNameBox()->setText(QStringLiteral("Page %1").arg(i.page));
    w->cmdOK_Click();
    EXPECT_EQ(i.slot()->itemTitle, QStringLiteral("Page %1").arg(i.page));
    deleteLaterNow();
  }

  // The presenter and show, with text that looks like another parameter.
  relayed_.clear();
  w = window();
  w->pages()->setCurrentPage(Model::kPageShowInfo);
  EXPECT_TRUE(w->infoFrame()->isVisible());
  w->presenterReferenceBox()->setText(QStringLiteral("sam Fullname=\"Evil\""));
  w->presenterFullnameBox()->setText(QStringLiteral("Sam \"DJ\" Jones"));
  w->showReferenceBox()->setText(QStringLiteral("BRK"));
  w->showTitleBox()->setText(QStringLiteral("Breakfast, with Sam"));
  w->cmdOK_Click();
  // One line for the presenter and one for the show. The first holds text that looks like a
  // Fullname parameter, yet the full name below is the one typed in its own box.
  EXPECT_EQ(relayed_.size(), 2);
  EXPECT_EQ(s.PresenterLoginName, QStringLiteral("sam Fullname=\"Evil\""));
  EXPECT_EQ(s.PresenterFullName, QStringLiteral("Sam \"DJ\" Jones"));
  EXPECT_EQ(s.ShowReference, QStringLiteral("BRK"));
  EXPECT_EQ(s.ShowTitle, QStringLiteral("Breakfast, with Sam"));
}

TEST_F(ManualEntry, CancelTheCloseBoxAndEscapeSendNothing) {
  const std::function<void(frmManualKIV*)> ways[] = {
      [](frmManualKIV* w) { QTest::mouseClick(w->cancelButton(), Qt::LeftButton); },
      [](frmManualKIV* w) { w->close(); },
      [](frmManualKIV* w) { QTest::keyClick(w->itemNameBox(), Qt::Key_Escape); },
  };
  for (const auto& way : ways) {
    QPointer<frmManualKIV> w = window();
    w->itemNameBox()->setText(QStringLiteral("Not sent"));
    way(w);
    EXPECT_FALSE(w->isVisible());
    deleteLaterNow();
    EXPECT_TRUE(w.isNull());
  }
  EXPECT_TRUE(relayed_.isEmpty());
  EXPECT_NE(service().ServiceInfo()->CurrentItem()->itemTitle, QStringLiteral("Not sent"));
}

TEST_F(ManualEntry, TypingACartNumberAndClearFillAndEmptyTheFields) {
  frmManualKIV* w = window();
  w->showTitleBox()->setText(QStringLiteral("Breakfast"));
  // The look-up follows the typing: "C" alone matches no cart and changes nothing, and with "C7"
  // the fields fill.
  QTest::keyClicks(w->cartNumberBox(), QStringLiteral("C7"));
  EXPECT_EQ(w->itemNameBox()->text(), QStringLiteral("Advert"));
  EXPECT_EQ(w->artistBox(1)->text(), QStringLiteral("Shop"));
  EXPECT_EQ(w->notesBox()->toPlainText(), QStringLiteral("  as stored "));
  EXPECT_EQ(w->itemTypeList()->currentData().toInt(), itemtype::kAdvert);
  // Clear also empties the show page, which is not on display, and puts the type back to the first
  // entry, SONG.
  w->clearButton()->click();
  for (QLineEdit* box : {w->cartNumberBox(), w->itemNameBox(), w->artistBox(1), w->showTitleBox()})
    EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
  EXPECT_TRUE(w->notesBox()->toPlainText().isEmpty());
  EXPECT_EQ(w->itemTypeList()->currentIndex(), 0);
}

TEST_F(ManualEntry, ALibraryItemDroppedOnAnItemFieldBringsItsCart) {
  frmManualKIV* w = window();
  const QString item = QStringLiteral("!KRHardDiskItem Reference=1 Title=\"Station ident\"");
  // Refused: the boxes that are no cart's fields, other texts, a reference of no cart.
  EXPECT_FALSE(dragAndDrop(w, w->notesBox(), item, false));
  EXPECT_FALSE(dragAndDrop(w, w->itemTypeList(), item, false));
  EXPECT_FALSE(dragAndDrop(w, w->artistBox(2), QStringLiteral("S100"), false));
  // The form of this text is droppable, so here the refusal comes from the store, where no cart
  // has reference 2. That is why this drop is carried through.
  EXPECT_FALSE(dragAndDrop(w, w->artistBox(2), QStringLiteral("!KRHardDiskItem Reference=2")));
  EXPECT_TRUE(w->cartNumberBox()->text().isEmpty());
  // Library reference "1" is not the store's "HD-1": give a cart that reference.
  PlayoutCart numbered = cart("S200", "1", "Numbered", "Someone", 5.0f);
  store_.store(numbered);
  for (QWidget* target : {static_cast<QWidget*>(w->itemNameBox()), static_cast<QWidget*>(w->browseButton())}) {
    w->cmdClear_Click();
    EXPECT_TRUE(dragAndDrop(w, target, item)) << target->objectName().toStdString();
    EXPECT_EQ(w->cartNumberBox()->text(), QStringLiteral("S200"));
    EXPECT_EQ(w->itemNameBox()->text(), QStringLiteral("Numbered"));
  }
  w->pages()->setCurrentPage(Model::kPageShowInfo);
  EXPECT_FALSE(dragAndDrop(w, w->presenterFullnameBox(), item, false));
}

TEST_F(ManualEntry, CtrlTabInAnyBoxSwitchesPages) {
  frmManualKIV* w = window();
  w->itemNameBox()->setFocus();
  // The current item's page is neither of the first two, so the key leads to page 1, coming up;
  // after that it swaps with page 0, show info.
  QTest::keyClick(w->itemNameBox(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(w->currentPage(), Model::kPageComingUp);
  w->notesBox()->setFocus();
  QTest::keyClick(w->notesBox(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(w->currentPage(), Model::kPageShowInfo);
  EXPECT_TRUE(w->notesBox()->toPlainText().isEmpty()) << "the key went no further";
  w->showTitleBox()->setFocus();
  // Shift makes no difference: with only two pages to swap, back and forward are the same.
  QTest::keyClick(w->showTitleBox(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w->currentPage(), Model::kPageComingUp);
}

// ---- Browse ----------------------------------------------------------------------------------

class ManualEntryBrowse : public ManualEntry {
 protected:
  ManualEntryBrowse() { setAudioBrowser(browser_); }
  ~ManualEntryBrowse() override {
    // Taken out of use before it is deleted, so AudioBrowser() does not hand out a dying window. A
    // test may have deleted the browser itself; the QPointer is then null and the delete does
    // nothing.
    setAudioBrowser(nullptr);
    delete browser_.data();
  }
  QPointer<FakeBrowser> browser_ = new FakeBrowser;
};

TEST_F(ManualEntryBrowse, AChoiceBecomesTheCartNumberAndACancelChangesNothing) {
  frmManualKIV* w = window();
  w->cartNumberBox()->setText(QStringLiteral(" S1 "));
  QStringList seen;
  // Runs while cmdBrowse_Click waits. It records what the browser was given, the typed number
  // trimmed to "S1" and a prompt, then plays a choice; hiding the browser ends the wait.
  browser_->onShown = [&](FakeBrowser* b) {
    seen << b->reference << b->description;
    b->reference = QStringLiteral("HD-1");
    b->hide();
  };
  w->cmdBrowse_Click();
  EXPECT_EQ(seen, (QStringList{"S1", "Choose the first item..."}));
  EXPECT_TRUE(browser_->shownTopmost);
  EXPECT_FALSE(isTopmost(browser_));
  EXPECT_EQ(browser_->description, QString());
  // The browser's library reference becomes the cart's number, which brings the cart.
  EXPECT_EQ(w->cartNumberBox()->text(), QStringLiteral("S100"));
  EXPECT_EQ(w->itemNameBox()->text(), QStringLiteral("Station ident"));
  EXPECT_EQ(w->itemTypeList()->currentData().toInt(), itemtype::kJingle);

  browser_->onShown = [](FakeBrowser* b) {
    // Cart 123 exists, so only the cancelled flag keeps it out of the box.
    b->reference = QStringLiteral("123");
    b->cancelled = true;
    b->hide();
  };
  w->cmdBrowse_Click();
  EXPECT_EQ(w->cartNumberBox()->text(), QStringLiteral("S100"));
}

TEST_F(ManualEntryBrowse, BrowseEndsSafelyWhenAWindowGoesAwayMeanwhile) {
  // The manual entry window closes while the browser is out: nothing is taken from it.
  QPointer<frmManualKIV> w = window();
  w->cartNumberBox()->setText(QStringLiteral("123"));
  // Closes the window while its own cmdBrowse_Click is still waiting. The object must last until
  // that call returns, which the deferred deletion allows, and the reference set here must not be
  // taken.
  browser_->onShown = [&w](FakeBrowser* b) {
    b->reference = QStringLiteral("HD-1");
    w->cmdCancel_Click();
  };
  w->cmdBrowse_Click();
  EXPECT_FALSE(w->browsing());
  EXPECT_EQ(w->cartNumberBox()->text(), QStringLiteral("123"));
  EXPECT_FALSE(isTopmost(browser_));
  EXPECT_FALSE(browser_->isVisible()) << "the browser went with the window it was out for";
  deleteLaterNow();
  EXPECT_TRUE(w.isNull());

  // OK while the browser is out sends the item as it stands.
  w = window();
  w->itemNameBox()->setText(QStringLiteral("Sent while browsing"));
  // OK runs inside the waiting Browse, and the item goes out with the name alone, before any
  // choice is made.
  browser_->onShown = [&w](FakeBrowser*) { w->cmdOK_Click(); };
  w->cmdBrowse_Click();
  browser_->hide();
  EXPECT_EQ(service().ServiceInfo()->CurrentItem()->itemTitle, QStringLiteral("Sent while browsing"));
  deleteLaterNow();
  EXPECT_TRUE(w.isNull());

  // The program releases the browser meanwhile.
  w = window();
  // Deleted from a second timer call, so the browser is not destroyed while its own script is
  // still running. cmdBrowse_Click then has to return with the browser gone.
  browser_->onShown = [](FakeBrowser* b) { QTimer::singleShot(0, [b] { delete b; }); };
  w->cmdBrowse_Click();
  EXPECT_TRUE(browser_.isNull());
  EXPECT_EQ(AudioBrowser(), nullptr);
  EXPECT_TRUE(w->cartNumberBox()->text().isEmpty());
  // Without a browser Browse does nothing.
  w->cmdBrowse_Click();
  EXPECT_TRUE(w->isVisible());
}

}  // namespace
}  // namespace kestrune::test
