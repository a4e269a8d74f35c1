/*
 * Checks that ExpandObjectTags replaces tags in a text by properties of an object, found by name
 * without regard to case. A table covers arguments, unknown names and tags left open, with "-"
 * standing in for what cannot be read. Calls after it cover a missing object, an empty prefix and
 * the tag for the whole item.
 */
#include <gtest/gtest.h>

#include "playout/PlayoutItem.h"
#include "templates/ObjectTags.h"

using namespace kestrune;

TEST(ObjectTags, ReadPropertiesByName) {
  auto item = PlayoutItem::create();
  item->itemTitle = QStringLiteral("Song <KIV_ItemTitle>");
  item->artistName[1] = QStringLiteral("Second");
  // The prefix includes the opening bracket here; the last check passes one without it, and both
  // find the tag.
  const QString prefix = QStringLiteral("<KIV");
  struct Case {
    const char *text, *expected;
  } cases[] = {
      {"[<KIV_ITEMTITLE>]", "[Song <KIV_ItemTitle>]"},  // an inserted value is not expanded again
      {"<KIV_artistname_2>|<KIV_ARTISTNAME_A>", "Second|-"},
      {"<KIV_NoSuchThing>", "-"},
      {"<KIV_ArtistName_1_2_3_4_5>", "-"},  // more than four arguments read nothing
      {"a <KIV_ITEMTITLE/> b", "a Song <KIV_ItemTitle> b"},
      {"a <KIV_ITEMTITLE and the rest", "a -"},  // no ">": the tag swallows the rest
      {"no tags", "no tags"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandObjectTags(item.get(), QString::fromUtf8(c.text), prefix, QStringLiteral("-")),
              QString::fromUtf8(c.expected))
        << c.text;
  EXPECT_EQ(ExpandObjectTags(nullptr, QStringLiteral("<KIV_ITEMTITLE>"), prefix), QString());
  // An empty prefix gives empty text, not the template unchanged.
  EXPECT_EQ(ExpandObjectTags(item.get(), QStringLiteral("<KIV_ITEMTITLE>"), QString()), QString());
  EXPECT_TRUE(ExpandObjectTags(item.get(), QStringLiteral("<KIV_XML>"), QStringLiteral("KIV_"))
                  .contains(QStringLiteral("<Item")));
}
