// The audio browser over the cart store: searching the store, the categories the carts name,
// finding a cart by its reference and the settings it keeps (the control: ui/).
#include <gtest/gtest.h>

#include "common/RegistryTools.h"
#include "playout/AudioBrowserModel.h"
#include "playout/CartStore.h"
#include "support/TestSupport.h"

#include "AudioBrowserCarts.h"

namespace kestrune {
namespace {

QStringList numbers(const std::vector<PlayoutCartPtr>& carts) {
  QStringList out;
  for (const PlayoutCartPtr& c : carts) out << c->number;
  return out;
}

class AudioBrowser : public test::AudioBrowserCarts {};

TEST_F(AudioBrowser, TheStoreIsSearchedInNumbersReferencesTitlesAndArtists) {
  const struct {
    const char* text;
    bool withoutAudio;
    QStringList found;
  } cases[] = {
      {"", true, {"J7", "S100", "S101", "S102"}},
      {"quays", true, {"S100", "S102"}},
      {"quays", false, {"S100"}},  // S102 holds no audio
      {"hd-2", true, {"S101"}},
      {"ident", true, {"J7"}},
      {"  S10 ", true, {"S100", "S101", "S102"}},
      // LIKE's wildcards are plain characters in a search.
      {"100%", true, {"S101"}},
      {"_", true, {"S102"}},
      {"nothing like it", true, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numbers(store_.search(QString::fromUtf8(c.text), 50, c.withoutAudio)), c.found) << c.text;
  }
  bool more = false;
  EXPECT_EQ(numbers(store_.search(QString(), 2, true, &more)), (QStringList{"J7", "S100"}));
  EXPECT_TRUE(more);
  store_.search(QString(), 4, true, &more);
  EXPECT_FALSE(more);
}

TEST_F(AudioBrowser, ACategoryNumberIsTheOneItsCartsGiveItsName) {
  PlayoutCart advert = test::browserCart("A1", "", "Advert", "");
  advert.categoryNumber = 6;
  advert.categoryInfo = QStringLiteral("COM");
  PlayoutCart another = test::browserCart("A2", "", "Advert 2", "");
  another.categoryNumber = 5;
  another.categoryInfo = QStringLiteral("Com");
  store_.store(advert);
  store_.store(another);
  ASSERT_TRUE(store_.Library());
  EXPECT_EQ(store_.Library()->CategoryNumber(QStringLiteral("com"), 0), 5);
  EXPECT_EQ(store_.Library()->CategoryNumber(QStringLiteral("News"), 0), 0);
  EXPECT_EQ(CartLibrary().CategoryNumber(QStringLiteral("Com")), 0) << "a library without a store";
}

TEST_F(AudioBrowser, AReferenceMakesItsCartCurrentWhereverItIs) {
  AudioBrowserModel model;
  model.setCartStore(&store_);
  model.OptionFlag2 = true;
  model.start();
  EXPECT_EQ(model.rows().size(), 4u);
  EXPECT_TRUE(model.setReference(QStringLiteral("HD-2")));
  EXPECT_EQ(model.currentCart()->number, QStringLiteral("S101"));
  // A cart without a library reference is known by its number.
  EXPECT_TRUE(model.setReference(QStringLiteral("J7")));
  EXPECT_EQ(model.currentReference(), QStringLiteral("J7"));
  EXPECT_TRUE(model.setReference(QStringLiteral("S100")));
  EXPECT_EQ(model.currentReference(), QStringLiteral("HD-1"));

  // A cart outside the list is listed by searching for its number.
  model.setSearchText(QStringLiteral("ident"));
  model.refresh();
  EXPECT_EQ(model.current(), -1);
  EXPECT_TRUE(model.setReference(QStringLiteral("HD-3")));
  EXPECT_EQ(model.searchText(), QStringLiteral("S102"));
  EXPECT_EQ(model.currentReference(), QStringLiteral("HD-3"));
  // The search keeps the current cart while it is still found; an unknown reference leaves none.
  model.refresh();
  EXPECT_EQ(model.currentReference(), QStringLiteral("HD-3"));
  EXPECT_FALSE(model.setReference(QStringLiteral("HD-404")));
  EXPECT_EQ(model.currentReference(), QString());
}

TEST_F(AudioBrowser, TheSettingsAreKeptUnderTheApplicationAndSection) {
  AudioBrowserModel model;
  model.setCartStore(&store_);
  model.start();
  model.setViewMode(AudioBrowserModel::kViewList);
  model.setSearchText(QStringLiteral("quays"));
  model.refresh();
  model.setReference(QStringLiteral("HD-1"));
  ASSERT_TRUE(model.saveSettings(QStringLiteral("Soundrack3"), QStringLiteral("AudioBrowser")));
  const QString key = QStringLiteral("Software\\Kestrune\\Soundrack3\\AudioBrowser");
  using namespace RegistryTools;
  EXPECT_EQ(ReadLong(HKEY_CURRENT_USER, key, QStringLiteral("ViewMode")), 3);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, QStringLiteral("SearchText")), QStringLiteral("quays"));
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, QStringLiteral("HDReference")), QStringLiteral("HD-1"));
}

}  // namespace
}  // namespace kestrune
