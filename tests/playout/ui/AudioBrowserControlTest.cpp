// The audio browser control: it searches as the user types and reports what is picked.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "platform/EventWait.h"
#include "playout/AudioBrowserModel.h"
#include "playout/CartStore.h"
#include "playout/ui/uAudioBrowser.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

#include "../AudioBrowserCarts.h"

namespace kestrune {
namespace {

class AudioBrowserControl : public test::AudioBrowserCarts {};

TEST_F(AudioBrowserControl, TheControlSearchesAsTheUserTypesAndReportsWhatIsPicked) {
  uAudioBrowser browser;
  browser.setOptionFlag1(true);
  browser.setOptionFlag2(true);
  // The store has to be set before StartBrowser, which fills the list straight away: four rows are
  // there with no search text typed.
  browser.setCartStore(&store_);
  browser.StartBrowser();
  browser.show();
  EXPECT_EQ(browser.list()->topLevelItemCount(), 4);

  QTest::keyClicks(browser.searchBox(), QStringLiteral("quays"));
  EXPECT_TRUE(browser.ActivityRunning()) << "the search waits for more typing";
  // The search runs from a delay after the last key, so the event loop must turn before the list
  // can shrink to the two matches.
  EXPECT_EQ(waitUntil([&] { return !browser.ActivityRunning(); }, test::kPatienceMs), WaitResult::Done);
  ASSERT_EQ(browser.list()->topLevelItemCount(), 2);
  EXPECT_EQ(browser.list()->topLevelItem(1)->text(0), QStringLiteral("S102"));
  // Makes the text "quaysx" and starts a new delay; stopping within it leaves the rows of the
  // earlier search in place.
  QTest::keyClicks(browser.searchBox(), QStringLiteral("x"));
  browser.StopActivity();
  EXPECT_FALSE(browser.ActivityRunning());
  EXPECT_EQ(browser.list()->topLevelItemCount(), 2) << "a stopped search does not run";

  // Attached only now, so that selections made while the list was being filled are not counted.
  QSignalSpy selected(&browser, &uAudioBrowser::ItemSelected);
  QSignalSpy chosen(&browser, &uAudioBrowser::ItemChosen);
  browser.list()->setFocus();
  browser.list()->setCurrentItem(browser.list()->topLevelItem(0));
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0][0].toString(), QStringLiteral("HD-1"));
  QTest::keyClick(browser.list(), Qt::Key_Return);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("HD-1"));
  EXPECT_EQ(browser.HDReference(), QStringLiteral("HD-1"));

  // Writing a reference moves the list to it; the view mode list reports a change.
  browser.setHDReference(QStringLiteral("J7"));
  EXPECT_EQ(browser.searchBox()->text(), QStringLiteral("J7"));
  EXPECT_EQ(browser.list()->currentItem()->text(1), QStringLiteral("Station ident"));
  QSignalSpy modes(&browser, &uAudioBrowser::ViewModeChanged);
  browser.viewModeList()->setCurrentIndex(0);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it by
  // hand. The single report counted below shows that changing the index alone is not announced.
  emit browser.viewModeList()->activated(0);
  ASSERT_EQ(modes.size(), 1);
  EXPECT_EQ(modes[0][0].toInt(), AudioBrowserModel::kViewDetails);
  // isVisible is true only while the parent is shown too, which is why the browser was shown at
  // the start.
  EXPECT_TRUE(browser.detailsLabel()->isVisible());
  EXPECT_TRUE(browser.detailsLabel()->text().contains(QStringLiteral("Title: Station ident")));

  browser.StopBrowser();
  EXPECT_EQ(browser.list()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace kestrune
