/*
 * Pins the catalogue of template fields and the tags built from it. The first test walks the
 * groups in their fixed order and compares keys, captions, parents, field counts and the expanded
 * state, while it collects the words to find duplicates. The second turns a field, its group and
 * an item choice into the tag text. A field added to or moved within the catalogue needs the table
 * and the totals changed together.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "templates/FieldCatalogue.h"

using namespace kestrune;

TEST(FieldCatalogue, GroupsAndCountsInTreeOrder) {
  const auto& groups = fieldCatalogue();
  struct Expect {
    const char *key, *caption, *parent;
    int fields;
  } expected[] = {{"GENERAL", "General", "", 5},
                  {"LOGSCHED", "Scheduling Information", "GENERAL", 7},
                  {"LOGEXTENDED", "Extended Information", "GENERAL", 31},
                  {"CART", "Cart", "", 4},
                  {"CARTTIMING", "Timing", "CART", 14},
                  {"CARTTIMINGOTHER", "Timing (Alternate)", "CART", 18},
                  {"CARTCONTENT", "Content Type", "CART", 4},
                  {"CARTEXTENDED", "Extended Information", "CART", 19},
                  {"CARTCOPYRIGHT", "Copyright", "CART", 11},
                  {"CARTNOTES", "Notes", "CART", 3},
                  {"SPECIAL", "Special", "", 19}};
  // The loop indexes both lists by the same position, so a different length has to stop the test
  // here.
  ASSERT_EQ(groups.size(), std::size(expected));
  int total = 0;
  QSet<QString> words;
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].key, QString::fromLatin1(expected[i].key));
    EXPECT_EQ(groups[i].caption, QString::fromLatin1(expected[i].caption));
    EXPECT_EQ(groups[i].parentKey, QString::fromLatin1(expected[i].parent));
    EXPECT_EQ(groups[i].fields.size(), expected[i].fields) << expected[i].key;
    // Special has no parent either, yet it starts collapsed.
    EXPECT_EQ(groups[i].expanded, groups[i].key == "GENERAL" || groups[i].key == "CART");
    total += int(groups[i].fields.size());
    for (const QString& w : groups[i].fields) words.insert(w);
  }
  // General and its children hold 43 fields, Cart and its children 73, Special 19.
  EXPECT_EQ(total, 135);
  EXPECT_EQ(words.size(), 135);  // each word stands once
}

TEST(FieldCatalogue, TagsFollowTheItemChoiceExceptSpecial) {
  EXPECT_EQ(tagForField("ItemTitle", "GENERAL", ItemChoice::Current), "<KIV_NOW_ITEMTITLE>");
  EXPECT_EQ(tagForField("Cart_IntroStart", "CARTTIMING", ItemChoice::Next), "<KIV_NEXT_CART_INTROSTART>");
  EXPECT_EQ(tagForField("ArtistName_2", "GENERAL", ItemChoice::Previous), "<KIV_PREVIOUS_ARTISTNAME_2>");
  EXPECT_EQ(tagForField("Cart_xml", "CARTEXTENDED", ItemChoice::ComingSoon), "<KIV_COMING_CART_XML>");
  // The choice is Previous, but the group decides: the tag says SPECIAL, and the date pattern
  // keeps its comma and blanks.
  EXPECT_EQ(tagForField("Now_DDDD,DD MMM YYYY HH:NN", "SPECIAL", ItemChoice::Previous),
            "<KIV_SPECIAL_NOW_DDDD,DD MMM YYYY HH:NN>");
  // Without an item there is no tag to build, so the result is empty.
  EXPECT_EQ(tagForField("ItemTitle", "GENERAL", ItemChoice::None), "");
}
