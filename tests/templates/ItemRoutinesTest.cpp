/*
 * Checks reading an item from its text form, with its cart looked up in the program's cart store,
 * and comparing two items. LoadItemFromText is tried with a store that knows the cart, with one
 * that does not and with none at all. ItemsAreEqual is tried by changing one property at a time on
 * one of two alike items. The current store is a process-wide pointer, so tests that depend on it
 * set it themselves and the fixture clears it afterwards.
 */
#include <gtest/gtest.h>

#include "playout/CartStore.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"
#include "templates/ItemRoutines.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {
namespace {

// Each call makes a new item with the same values, so two calls give items that are alike but can
// be changed apart. The fixed time stamp keeps them alike whenever they are made, and S100 is the
// number of the fixture's cart.
PlayoutItemPtr songItem() {
  auto item = PlayoutItem::create();
  item->itemType = itemtype::kSong;
  item->reference = QStringLiteral("R-1");
  item->itemTitle = QStringLiteral("Night Bus Home");
  item->artistName[0] = QStringLiteral("The Quays");
  item->cartNumber = QStringLiteral("S100");
  item->scheduledLength = 200.5f;
  item->timeStamp = QDateTime(QDate(2026, 12, 18), QTime(10, 0, 0));
  return item;
}

// A cart store in the private machine root, made the program's store for the test.
class WithCartStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made here and not as a plain member, so that its failure to open can be reported as a failed
    // assertion.
    store_ = std::make_unique<CartStore>();
    ASSERT_TRUE(store_->isOpen()) << store_->lastError().toStdString();
    CartStore::setCurrent(store_.get());
    PlayoutCart cart;
    cart.number = QStringLiteral("S100");
    // Differs from the title in songItem, so a test can tell whether a title came from the item's
    // text or from the store.
    cart.itemTitle = QStringLiteral("From the store");
    cart.totalLength = 201;
    cart.contentStamp = QStringLiteral("v1");
    ASSERT_TRUE(store_->store(cart));
  }
  // Runs before the members are destroyed, so the current pointer never refers to a store that is
  // gone.
  void TearDown() override { CartStore::setCurrent(nullptr); }

  // Declared before the store and so destroyed after it: the store's folder outlives the store.
  test::ScopedMachineRoot root_;
  std::unique_ptr<CartStore> store_;
};

// The item keeps the title from its text, while the attached cart carries the title from the
// store.
TEST_F(WithCartStore, LoadItemFromTextAttachesTheStoreCart) {
  PlayoutItemPtr item;
  ASSERT_EQ(LoadItemFromText(nullptr, songItem()->toText(), item), kItemTextRead);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->itemTitle, QStringLiteral("Night Bus Home"));
  ASSERT_TRUE(item->cart);
  EXPECT_EQ(item->cart->itemTitle, QStringLiteral("From the store"));
}

TEST_F(WithCartStore, AnUnknownCartNumberGivesNoCartButKeepsTheNumber) {
  auto source = songItem();
  source->cartNumber = QStringLiteral("s100");  // case counts
  PlayoutItemPtr item;
  LoadItemFromText(nullptr, source->toText(), item);
  EXPECT_FALSE(item->cart);
  EXPECT_EQ(item->cartNumber, QStringLiteral("s100"));

  // For the templates the item has no cart, as when the playout system knows none.
  cKIVService service;
  service.SetCurrentItem(item);
  // CART_NUMBER reads the attached cart and is empty; CARTNUMBER reads the item itself and gives
  // s100. The first bracket has no condition and stays as text, while the second is dropped
  // because its condition is an empty value.
  EXPECT_EQ(RenderFormatText(QStringLiteral("[<KIV_NOW_CART_NUMBER>|<KIV_NOW_CART_AUDIOLENGTH>|<KIV_NOW_CARTNUMBER>]"
                                            "[(<KIV_NOW_CART_NUMBER>)has a cart]"),
                             service, QString(), rendermode::Plain),
            QStringLiteral("[||s100]"));
}

TEST(LoadItemFromText, TextWithoutAppVerLeavesTheItemAndReportsIt) {
  auto item = songItem();
  // The text form is kept to show that a refused text changes nothing in the item, not just the
  // fields it names.
  const auto before = item->toText();
  EXPECT_EQ(LoadItemFromText(nullptr, QStringLiteral("Reference=\"x\" ItemTitle=\"garbled\""), item),
            kItemTextNotAnItem);
  EXPECT_EQ(item->toText(), before);
}

// The marker AppVer is found in any case. Empty text counts as success, not as an error.
TEST(LoadItemFromText, LowerCaseAppVerIsAnItemAndEmptyTextEmptiesTheItem) {
  PlayoutItemPtr item;
  EXPECT_EQ(LoadItemFromText(nullptr, QStringLiteral("appver=\"1\" Reference=\"r\" ItemType=\"4\""), item), 0);
  EXPECT_EQ(item->itemType, itemtype::kAdvert);
  // The item was an advert a moment ago; nothing of it may remain after empty text.
  EXPECT_EQ(LoadItemFromText(nullptr, QString(), item), 0);
  EXPECT_TRUE(item->isEmpty());
  // Starts as a null pointer: text of blanks still has to create an item, here an empty one.
  PlayoutItemPtr fresh;
  EXPECT_EQ(LoadItemFromText(nullptr, QStringLiteral("  "), fresh), 0);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->isEmpty());
}

TEST(LoadItemFromText, WithoutCartStoreTheItemIsStillRead) {
  // An earlier test may have set a store, so none is chosen explicitly.
  CartStore::setCurrent(nullptr);
  PlayoutItemPtr item;
  EXPECT_EQ(LoadItemFromText(nullptr, songItem()->toText(), item), 0);
  EXPECT_EQ(item->cartNumber, QStringLiteral("S100"));
  EXPECT_FALSE(item->cart) << "no store knows the cart";
}

// Each case changes one property of the second item and states whether the two still count as
// equal. Titles and artist names ignore case, the cart number does not. The length differs by only
// 0.001, but floats near 200 lie about 0.000015 apart, so the change is kept and must be seen.
TEST(ItemsAreEqual, Table) {
  struct Case {
    const char* what;
    void (*change)(PlayoutItem&);
    bool equal;
  } cases[] = {
      {"title case", [](PlayoutItem& i) { i.itemTitle = i.itemTitle.toUpper(); }, true},
      {"artist case", [](PlayoutItem& i) { i.artistName[0] = i.artistName[0].toLower(); }, true},
      {"cart number case", [](PlayoutItem& i) { i.cartNumber = QStringLiteral("s100"); }, false},
      {"type", [](PlayoutItem& i) { i.itemType = itemtype::kAdvert; }, false},
      {"artist 3", [](PlayoutItem& i) { i.artistName[2] = QStringLiteral("x"); }, false},
      {"artist number", [](PlayoutItem& i) { i.artistNumber[1] = 5; }, false},
      {"scheduled length", [](PlayoutItem& i) { i.scheduledLength += 0.001f; }, false},
      {"notes case", [](PlayoutItem& i) { i.notes = QStringLiteral("X"); }, false},
      {"scheduled year", [](PlayoutItem& i) { i.scheduledYear = 1999; }, false},
      {"reference", [](PlayoutItem& i) { i.reference = QStringLiteral("R-2"); }, false},
      {"time stamp without compare", [](PlayoutItem& i) { i.timeStamp = i.timeStamp.addSecs(60); }, true},
      {"estimated start", [](PlayoutItem& i) { i.estimatedStartDateTime = QDateTime::currentDateTime(); }, true},
  };
  for (const Case& c : cases) {
    // A new pair for each case, so that no change carries over into the next one.
    auto a = songItem();
    auto b = songItem();
    c.change(*b);
    EXPECT_EQ(ItemsAreEqual(a, b, false), c.equal) << c.what;
  }
}

// A difference of 0.8 s passes and one of 1.2 s does not, in whichever direction it lies. Without
// time comparison the same 1.2 s is ignored.
TEST(ItemsAreEqual, TimeStampsWithinOneSecondWhenComparingTimes) {
  auto a = songItem();
  auto b = songItem();
  b->timeStamp = a->timeStamp.addMSecs(800);
  EXPECT_TRUE(ItemsAreEqual(a, b, true));
  b->timeStamp = a->timeStamp.addMSecs(-1200);
  EXPECT_FALSE(ItemsAreEqual(a, b, true));
  EXPECT_TRUE(ItemsAreEqual(a, b, false));
}

TEST(ItemsAreEqual, CartsAndMissingItems) {
  auto a = songItem();
  auto b = songItem();
  a->cart = PlayoutCart::create();
  a->cart->contentStamp = QStringLiteral("v1");
  // A cart on one side only does not make the items unequal, since an item read without a store
  // has none.
  EXPECT_TRUE(ItemsAreEqual(a, b, true));  // one without a cart: carts not compared
  b->cart = PlayoutCart::create();
  b->cart->contentStamp = QStringLiteral("v2");
  // Now both have carts, and the content stamps v1 and v2 decide.
  EXPECT_FALSE(ItemsAreEqual(a, b, true));
  EXPECT_TRUE(ItemsAreEqual(a, a, true));
  EXPECT_FALSE(ItemsAreEqual(a, nullptr, false));
  // Two missing items are not equal either, so a true result means that both items exist.
  EXPECT_FALSE(ItemsAreEqual(nullptr, nullptr, false));
}

// Times are compared too, so the text form has to keep the time stamp to within a second.
TEST(ItemsAreEqual, ItemReadBackFromItsTextIsEqual) {
  auto a = songItem();
  PlayoutItemPtr b;
  LoadItemFromText(nullptr, a->toText(), b);
  EXPECT_TRUE(ItemsAreEqual(a, b, true));
}

}  // namespace
}  // namespace kestrune
