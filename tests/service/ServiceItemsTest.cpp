/*
 * Checks how a cKIVService holds its current item, its coming-soon item and the numbered slots for
 * 50 previous and 50 next items. The tests compare shared pointers, not titles, so they prove that
 * the very same objects are kept and moved. SetCurrentItem is the centre of it: it pushes the old
 * current item into previous slot 1 and moves the older ones up.
 */
#include <gtest/gtest.h>

#include "FakeOutput.h"
#include "playout/PlayoutItem.h"

using namespace kestrune;

namespace {

PlayoutItemPtr song(const QString& title) {
  PlayoutItemPtr item = PlayoutItem::create();
  item->itemType = itemtype::kSong;
  item->itemTitle = title;
  return item;
}

// The null test comes first, so a slot without an object counts as a failure instead of being
// dereferenced.
bool isEmptyItem(const PlayoutItemPtr& item) { return item && item->itemType == itemtype::kEmpty; }

}  // namespace

TEST(ServiceItems, NewServiceHoldsEmptyItemsInEverySlot) {
  cKIVService service;
  EXPECT_TRUE(isEmptyItem(service.CurrentItem()));
  for (int i = 1; i <= 50; ++i) {
    EXPECT_TRUE(isEmptyItem(service.NextItem(i))) << i;
    EXPECT_TRUE(isEmptyItem(service.PreviousItem(i))) << i;
  }
  EXPECT_NE(service.NextItem(1), service.NextItem(2)) << "each slot has its own empty item";
  // 0 and 51 lie just outside both ends of the valid range 1 to 50.
  for (int outside : {0, 51, -1, 32767}) {
    EXPECT_EQ(service.NextItem(outside), nullptr) << outside;
    EXPECT_EQ(service.PreviousItem(outside), nullptr) << outside;
  }
  EXPECT_EQ(service.ServiceNumber(), 0);
  EXPECT_FALSE(service.Updating);
  EXPECT_TRUE(service.ServiceName.isEmpty());
}

TEST(ServiceItems, SlotsHoldTheVeryObjectsGiven) {
  cKIVService service;
  const PlayoutItemPtr a = song("A");
  service.setNextItem(3, a);
  service.setPreviousItem(50, a);
  service.setNextItem(51, song("ignored"));
  service.setPreviousItem(0, song("ignored"));
  EXPECT_EQ(service.NextItem(3), a);
  EXPECT_EQ(service.PreviousItem(50), a);

  const PlayoutItemPtr coming = service.ComingSoonItem();
  EXPECT_TRUE(isEmptyItem(coming));
  EXPECT_EQ(service.ComingSoonItem(), coming) << "the empty item is kept";
  service.setComingSoonItem(a);
  EXPECT_EQ(service.ComingSoonItem(), a);
  // Setting null does not make the getter return null; it gives an empty item again.
  service.setComingSoonItem(nullptr);
  EXPECT_TRUE(isEmptyItem(service.ComingSoonItem()));
}

TEST(ServiceItems, SetCurrentItemShiftsTheHistory) {
  cKIVService service;
  // The original empty items are remembered first, so that their way through the slots can be
  // followed by pointer.
  const PlayoutItemPtr emptyPrevious1 = service.PreviousItem(1);
  const PlayoutItemPtr emptyPrevious3 = service.PreviousItem(3);
  const PlayoutItemPtr next1 = service.NextItem(1);
  const PlayoutItemPtr a = song("A"), b = song("B"), c = song("C");

  EXPECT_TRUE(service.SetCurrentItem(a));
  EXPECT_EQ(service.PreviousItem(1), emptyPrevious1) << "an empty current item is not moved into the history";
  EXPECT_TRUE(service.SetCurrentItem(b));
  EXPECT_TRUE(service.SetCurrentItem(c));
  EXPECT_EQ(service.CurrentItem(), c);
  EXPECT_EQ(service.PreviousItem(1), b);
  EXPECT_EQ(service.PreviousItem(2), a);
  // Only A and B were pushed into the history, so each empty item moved up by two: 1 to 3 and 3 to
  // 5.
  EXPECT_EQ(service.PreviousItem(3), emptyPrevious1) << "the empty items of construction move up";
  EXPECT_EQ(service.PreviousItem(5), emptyPrevious3);
  EXPECT_EQ(service.NextItem(1), next1) << "next items are not touched";

  // A null item is refused before anything shifts.
  EXPECT_FALSE(service.SetCurrentItem(nullptr));
  EXPECT_EQ(service.CurrentItem(), c);
  EXPECT_EQ(service.PreviousItem(1), b);

  EXPECT_TRUE(service.SetCurrentItem(c));
  EXPECT_EQ(service.CurrentItem(), c);
  EXPECT_EQ(service.PreviousItem(1), c) << "the same object sits in both slots";
  EXPECT_EQ(service.PreviousItem(2), b);
}

TEST(ServiceItems, HistoryKeepsTheLastFiftyOfMoreThanFifty) {
  cKIVService service;
  std::vector<PlayoutItemPtr> items;
  for (int i = 1; i <= 52; ++i) items.push_back(song(QStringLiteral("I%1").arg(i)));
  std::weak_ptr<PlayoutItem> first = items[0];
  for (const auto& item : items) service.SetCurrentItem(item);
  EXPECT_EQ(service.CurrentItem(), items[51]);
  // With I52 current, slot 1 holds I51 (items[50]) and slot 50 holds I2 (items[1]), which leaves
  // no slot for I1.
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(service.PreviousItem(i), items[51 - i]) << i;
  // The test's own references must go first, or the weak pointer could not expire.
  items.clear();
  EXPECT_TRUE(first.expired()) << "I1 left the history and is no longer held";
}

TEST(ServiceItems, ShiftPassesOverAHoleInTheHistory) {
  cKIVService service;
  const PlayoutItemPtr a = song("A"), b = song("B");
  service.SetCurrentItem(a);
  const PlayoutItemPtr first = service.PreviousItem(1);
  const PlayoutItemPtr third = service.PreviousItem(3);
  service.setPreviousItem(2, nullptr);
  // Slot 2 has nothing to hand on, so slot 3 is left as it is; then slot 1 moves to 2 and A enters
  // slot 1.
  service.SetCurrentItem(b);
  EXPECT_EQ(service.PreviousItem(1), a);
  EXPECT_EQ(service.PreviousItem(2), first);
  EXPECT_EQ(service.PreviousItem(3), third) << "slot 3 keeps its object when slot 2 holds none";
}
