/*
 * Checks the one-line text form of a playout item and the reading of its properties by name.
 * toText() writes key="value" pairs with special characters as {hex} escapes; fromText() finds the
 * keys, decodes the values and puts a default where a value cannot be used. The round-trip tests
 * send a full item through both and compare the properties, then the text. Tables of odd input fix
 * the edge cases, and one test holds the reader against the general key=value parser, so the two
 * have to be changed together.
 */
#include <gtest/gtest.h>

#include "SampleItems.h"
#include "playout/ItemText.h"
#include "playout/PlayoutItem.h"

namespace kestrune {
namespace {

// Every property that an item stores, compared one by one so that a failure names the property.
void expectSameProperties(const PlayoutItem& a, const PlayoutItem& b) {
  // Properties that need no argument. The numbered ones, artists and characteristics, are compared
  // in the loops below.
  const char* names[] = {"ItemType",
                         "Reference",
                         "ReferenceDateTime",
                         "ItemTitle",
                         "ItemTitleNumber",
                         "ItemNumber",
                         "ItemDate",
                         "EstimatedStartDateTime",
                         "EstimatedEndDateTime",
                         "EstimatedLength",
                         "ScheduledLength",
                         "ScheduledCategory",
                         "ScheduledType",
                         "ScheduledGender",
                         "ScheduledEra",
                         "ScheduledYear",
                         "ActualEndType",
                         "ScheduledEndType",
                         "PictureFilename",
                         "OlvSchedulerReference",
                         "ExtSchedulerReference",
                         "CartNumber",
                         "Notes",
                         "TimeStamp"};
  for (const char* n : names) {
    bool fa = false;
    bool fb = false;
    EXPECT_EQ(a.property(QString::fromLatin1(n), {}, &fa), b.property(QString::fromLatin1(n), {}, &fb)) << n;
    // Two unknown names would give two equal empty values, so a misspelt name would pass the
    // comparison without this check.
    EXPECT_TRUE(fa && fb) << n;
  }
  // Arguments count from 1, so the loop includes the upper bound.
  for (int p = 1; p <= PlayoutItem::kArtists; ++p) {
    EXPECT_EQ(a.property("ArtistName", {p}), b.property("ArtistName", {p})) << p;
    EXPECT_EQ(a.property("ArtistNumber", {p}), b.property("ArtistNumber", {p})) << p;
  }
  for (int p = 1; p <= PlayoutItem::kCharacteristics; ++p) {
    EXPECT_EQ(a.property("ScheduledCharacteristic", {p}), b.property("ScheduledCharacteristic", {p})) << p;
    EXPECT_EQ(a.property("ScheduledCharacteristicEnd", {p}), b.property("ScheduledCharacteristicEnd", {p})) << p;
  }
}

TEST(PlayoutItemText, RoundTripGivesBackEveryProperty) {
  const auto item = test::fullItem();
  const QString text = item->toText();
  PlayoutItem back;
  back.fromText(text);
  expectSameProperties(*item, back);
  // Writing the copy again also catches stored fields that are not in the list of names.
  EXPECT_EQ(back.toText(), text);
}

TEST(PlayoutItemText, IsOneLineStartingWithAppVerAndHoldsNoRawSpecials) {
  const QString text = test::fullItem()->toText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("AppVer=\"")));
  EXPECT_TRUE(text.contains(QStringLiteral(" Reference=\"LOG-2026-12-18/0042\"")));
  EXPECT_FALSE(text.contains(QLatin1Char(',')));
  EXPECT_FALSE(text.contains(QLatin1Char('\r')));
  EXPECT_FALSE(text.contains(QLatin1Char('\n')));
  // The escapes are hexadecimal character codes: 2C is the comma, 22 the quote, 7B the opening
  // brace and 3D the equals sign. The closing brace stays as it is, because without an opening one
  // it starts no escape.
  EXPECT_TRUE(text.contains(QStringLiteral("ItemTitle=\"Night Bus{2C} {22}Home{22} {7B}live} {3D} best\"")));
}

TEST(PlayoutItemText, EmptyItemStillCarriesReference) {
  // Reference and ItemType are written even when they are empty or 0, while the other fields of an
  // empty item are left out.
  EXPECT_EQ(PlayoutItem().toText(), QStringLiteral("AppVer=\"4.0\" Reference=\"\" ItemType=\"0\""));
}

TEST(PlayoutItemText, ReadsKeysWithoutRegardToCaseAndFirstOccurrenceWins) {
  PlayoutItem item;
  // The unquoted R1 ends at the next blank. "itemtitle" comes before "ItemTitle" and both mean the
  // same key, so "A B" stays. The unknown key is passed over without stopping the reader.
  item.fromText(
      QStringLiteral("appver=\"1\" REFERENCE=R1 itemtitle=\"A B\" ItemTitle=\"second\" itemtype=7 "
                     "Unknown=\"x\" ArtistName_2=\"Two\""));
  EXPECT_EQ(item.reference, QStringLiteral("R1"));
  EXPECT_EQ(item.itemTitle, QStringLiteral("A B"));
  EXPECT_EQ(item.itemType, 7);
  EXPECT_EQ(item.artist(2), QStringLiteral("Two"));
}

TEST(PlayoutItemText, AKeyInsideAQuotedValueIsPartOfThatValue) {
  // Quotes decide where a value ends, so a key is looked for outside them only. In the fourth text
  // the quote of Notes is not closed and takes in the rest, which leaves title and artist empty.
  // In the fifth the title ends at its second quote, the stray B is skipped up to the blank, and
  // the artist after it is still read.
  const struct {
    const char* text;
    const char* title;
    const char* artist;
  } cases[] = {
      {"AppVer=\"4.0\" Reference=\"A1\" ItemTitle=\"Song ArtistName_1=Evil\"", "Song ArtistName_1=Evil", ""},
      {"AppVer=\"4.0\" ItemTitle=\"Song ArtistName_1=Evil\" ArtistName_1=\"Real\"", "Song ArtistName_1=Evil", "Real"},
      {"AppVer=\"4.0\" Unknown=\"x ItemTitle=Bad\" ItemTitle=\"Good\"", "Good", ""},
      {"AppVer=\"4.0\" Notes=\"no end ItemTitle=Bad ArtistName_1=Bad", "", ""},
      {"AppVer=\"4.0\" ItemTitle=\"A\"B ArtistName_1=C", "A", "C"},
  };
  for (const auto& c : cases) {
    PlayoutItem item;
    item.fromText(QString::fromLatin1(c.text));
    EXPECT_EQ(item.itemTitle, QString::fromLatin1(c.title)) << c.text;
    EXPECT_EQ(item.artist(1), QString::fromLatin1(c.artist)) << c.text;
  }
}

TEST(PlayoutItemText, BadValuesGiveDefaults) {
  PlayoutItem item;
  item.itemTitle = QStringLiteral("old");
  // A word as a type, a year beyond 16 bits, a length that is no number and a stamp that is no
  // date each give the default without spoiling the keys after them. The title at the end lacks
  // its closing quote and runs to the end of the text, taking the place of "old".
  item.fromText(
      QStringLiteral("AppVer=\"4\" Reference=\"r\" ItemType=\"song\" ScheduledYear=\"99999\" "
                     "ScheduledLength=\"nan\" TimeStamp=\"yesterday\" ItemTitle=\"unterminated"));
  EXPECT_EQ(item.itemType, 0);
  EXPECT_EQ(item.scheduledYear, 0);
  EXPECT_EQ(item.scheduledLength, 0.0f);
  EXPECT_FALSE(item.timeStamp.isValid());
  EXPECT_EQ(item.itemTitle, QStringLiteral("unterminated"));
}

// The text names a cart by its number alone. The reader makes a cart object for it that keeps the
// letter case of the number and has a negative length, the mark for no audio.
TEST(PlayoutItemText, CartNumberBringsACartWithoutAudio) {
  PlayoutItem item;
  item.fromText(QStringLiteral("AppVer=\"4\" Reference=\"r\" CartNumber=\"s1\""));
  ASSERT_NE(item.cart, nullptr);
  EXPECT_EQ(item.cart->number, QStringLiteral("s1"));
  EXPECT_LT(item.cart->totalLength, 0);
}

TEST(ItemTextEscapes, DecodeTable) {
  // Decoding goes through the text once: "{7B}2C}" gives "{2C}", which is not decoded again into a
  // comma. An opening brace without two hex digits and a closing brace after it stays as it is, so
  // "{{41}}" keeps its first brace, turns "{41}" into "A" and keeps the last one. Hex digits may
  // be small or capital.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},   {"a{2C}b", "a,b"},   {"{22}q{22}", "\"q\""},
      {"{0d}{0A}", "\r\n"}, {"{7B}2C}", "{2C}"}, {"{zz}", "{zz}"},
      {"{2", "{2"},         {"{", "{"},          {"{{41}}", "{A}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeItemTextEscapes(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
  const QString odd = QStringLiteral("{}\"=,\r\n\t\x01 é");
  // Everything before the final letter has to survive escaping and decoding, control characters
  // and both braces included.
  EXPECT_EQ(decodeItemTextEscapes(escapeItemTextValue(odd)).left(odd.size() - 1), odd.left(odd.size() - 1));
}

TEST(PlayoutItemProperties, ByNameWithoutRegardToCaseWithArguments) {
  const auto item = test::fullItem();
  EXPECT_EQ(item->propertyText("itemtitle"), item->itemTitle);
  // The index may come as a floating-point number, as a text or not at all, which means the first
  // artist.
  EXPECT_EQ(item->propertyText("ARTISTNAME", {2.0}), QStringLiteral("The Quays"));
  EXPECT_EQ(item->propertyText("ArtistName", {QStringLiteral("1")}), QStringLiteral("Ana Ríos"));
  EXPECT_EQ(item->propertyText("ArtistName"), QStringLiteral("Ana Ríos"));
  // Here the argument is the separator and not an index.
  EXPECT_EQ(item->propertyText("ArtistNames", {QStringLiteral(" / ")}),
            QStringLiteral("Ana Ríos / The Quays / Line\r\nBreak"));
  EXPECT_EQ(item->propertyText("ItemTypeDescription", {1}), QStringLiteral("Song"));
  EXPECT_EQ(item->propertyText("ItemTypeDescription", {2}), QStringLiteral("SONG"));
  EXPECT_EQ(item->propertyText("ItemReference"), item->reference);
  // The scheduled length of 213.1 seconds gives 213 as whole seconds and 213100 as milliseconds.
  EXPECT_EQ(item->propertyText("DurationSecs"), QStringLiteral("213"));
  EXPECT_EQ(item->propertyText("ScheduledLengthMS"), QStringLiteral("213100"));
  EXPECT_EQ(item->propertyText("EstimatedLengthString"), QStringLiteral("3:32.8"));
  EXPECT_TRUE(item->propertyText("EstimatedStartDateTimeUTC").endsWith(QLatin1Char('Z')));
  EXPECT_TRUE(
      item->propertyText("EstimatedStartDateTimeGMTXML").startsWith(QStringLiteral("<EstimatedStartDateTimeGMT>")));
  EXPECT_TRUE(item->propertyText("xml").startsWith(QStringLiteral("<Item Reference=")));

  // Starts as true, so the unknown name has to clear it. The calls after it give a known name
  // arguments that do not fit: an artist past the third, an index on a property that takes none,
  // and one argument too many.
  bool found = true;
  item->property("NoSuchProperty", {}, &found);
  EXPECT_FALSE(found);
  item->property("ArtistName", {4}, &found);
  EXPECT_FALSE(found);
  item->property("ItemTitle", {1}, &found);
  EXPECT_FALSE(found);
  item->property("ArtistName", {1, 2}, &found);
  EXPECT_FALSE(found);
}

TEST(PlayoutItemProperties, TimeStampAsRecord) {
  PlayoutItem item;
  // An item without a time stamp and a record of zeros stand for each other, in both directions.
  EXPECT_TRUE(item.timeStampRecord().isZero());
  // The half second is chosen with care: the record keeps the seconds since midnight as a float,
  // and 50585.5 fits into one exactly, so the time comes back without loss.
  const QDateTime local(QDate(2026, 12, 18), QTime(14, 3, 5, 500));
  item.timeStamp = local;
  const TimeStamp stamp = item.timeStampRecord();
  EXPECT_EQ(stamp.Day, DateTimeTools::DateToDaySerial(QDate(2026, 12, 18)));
  EXPECT_FLOAT_EQ(stamp.Seconds, 14 * 3600 + 3 * 60 + 5.5f);
  PlayoutItem back;
  back.setTimeStampRecord(stamp);
  EXPECT_EQ(back.timeStamp, local);
  // The item holds a valid stamp from the call before, so this shows that a zero record clears it.
  back.setTimeStampRecord(TimeStamp{});
  EXPECT_FALSE(back.timeStamp.isValid());
}

TEST(PlayoutItemProperties, DurationRoundsHalvesToEven) {
  PlayoutItem item;
  // Exact halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Ordinary rounding would
  // give 3 for the first.
  const std::pair<float, int> cases[] = {{2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {212.49f, 212}, {0, 0}};
  for (const auto& [secs, whole] : cases) {
    item.scheduledLength = secs;
    EXPECT_EQ(item.durationSecs(), whole) << secs;
  }
}

}  // namespace
}  // namespace kestrune

#include "common/GeneralProcedures.h"

namespace kestrune {
namespace {

// The item reader finds keys and values exactly as the program's key=value parser does.
TEST(PlayoutItemText, ReadsAsTheKeyValueParserDoes) {
  // Mixes keys inside quoted values, quotes left open, doubled or in the middle of a word, empty
  // values and keys with letters stuck to the front. No results are written down here, because the
  // parser's own answer is the one expected.
  const QString texts[] = {
      test::fullItem()->toText(),
      QStringLiteral("AppVer=\"1\" Reference=r1 ItemTitle=\"a ItemType=9 b\" ItemType=7 Notes=\"x"),
      QStringLiteral("AppVer=1  ItemTitle= Reference=\"q\"\"  Notes={22}a{22} CartNumber=\"S 1\" ArtistName_1=\"\""),
      QStringLiteral("xAppVer=1 Reference= ItemTitle=\"t\" itemtitle=\"u\" Notes=\"{7B}2C}\""),
      QStringLiteral("AppVer=1 Notes=\"n Reference=x ItemTitle=y\" CartNumber=\"c ArtistName_1=z\"q Reference=r"),
      QStringLiteral("AppVer=1 X=a\"b ItemTitle=t\" Notes=\"open CartNumber=c"),
      QStringLiteral("AppVer=1 \"=\"x Notes=n\" a\"b=\"c ItemTitle=t\" CartNumber=\"d\""),
  };
  const char* keys[] = {"Reference", "ItemTitle", "Notes", "CartNumber", "ArtistName_1"};
  for (const QString& text : texts) {
    PlayoutItem item;
    item.fromText(text);
    for (const char* k : keys) {
      const QString key = QString::fromLatin1(k);
      const QString expected = GetParameterValueEx(text, key, QStringLiteral("="), true, QStringLiteral(" "), true);
      QString name = key;
      QVariantList args;
      // The text has the key "ArtistName_1", but the property is "ArtistName" with the argument 1,
      // so the last two characters are cut off and passed as a number.
      if (key.endsWith(QLatin1String("_1"))) {
        name.chop(2);
        args << 1;
      }
      EXPECT_EQ(item.propertyText(name, args), expected) << k << " in " << text.toStdString();
    }
  }
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST(PlayoutItemText, ValueFormsTable) {
  // The one moment that each valid stamp with a fraction has to give. ".12" means 120 milliseconds
  // and not 12, and 14:03 at +01:00 is 13:03 in UTC.
  const QDateTime utc(QDate(2026, 12, 18), QTime(13, 3, 5, 120), Qt::UTC);
  struct Case {
    const char* text;
    bool valid;
  } stamps[] = {
      {"2026-12-18T13:03:05.12Z", true},    {"2026-12-18T14:03:05.120+01:00", true},
      {"2026-12-18T13:03:05.120Z ", true},  {"2026-12-18T13:03:05", true},
      {"2026-12-18T25:03:05Z", false},      {"2026-02-30T13:03:05Z", false},
      {"0001-01-01T00:30:00+01:00", false}, {"18/12/2026", false},
  };
  for (const Case& c : stamps) {
    PlayoutItem item;
    item.fromText(QStringLiteral("AppVer=\"4\" Reference=\"r\" TimeStamp=\"%1\"").arg(QString::fromLatin1(c.text)));
    EXPECT_EQ(item.timeStamp.isValid(), c.valid) << c.text;
    // The valid stamp without a fraction also lacks a time zone, so it is tested for validity but
    // not compared with a UTC moment.
    if (c.valid && QByteArray(c.text).contains(".12")) {
      EXPECT_EQ(item.timeStamp, utc) << c.text;
    }
  }
  // The year has to fit into 16 bits: 32767 is kept, while 32768 gives 0 and is neither cut to the
  // limit nor wrapped round. A sign and outer blanks are allowed, an exponent is not.
  const std::pair<const char*, int> years[] = {{"32767", 32767}, {"-32768", -32768}, {"32768", 0},
                                               {"+12", 12},      {"1e3", 0},         {" 7 ", 7}};
  for (const auto& [text, value] : years) {
    PlayoutItem item;
    item.fromText(QStringLiteral("AppVer=\"4\" ScheduledYear=\"%1\"").arg(QString::fromLatin1(text)));
    EXPECT_EQ(item.scheduledYear, value) << text;
  }
  // Here an exponent is allowed, so "1e2" is 100. "1e39" is beyond what a float can hold and gives
  // 0, as do infinity and hexadecimal forms. Negative lengths are kept.
  const std::pair<const char*, float> lengths[] = {{"213.1", 213.1f}, {"1e2", 100.0f}, {"inf", 0.0f},
                                                   {"1e39", 0.0f},    {"0x10", 0.0f},  {"-0.5", -0.5f}};
  for (const auto& [text, value] : lengths) {
    PlayoutItem item;
    item.fromText(QStringLiteral("AppVer=\"4\" ScheduledLength=\"%1\"").arg(QString::fromLatin1(text)));
    EXPECT_EQ(item.scheduledLength, value) << text;
  }
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST(PlayoutItemText, HugeValuesAndBadEscapesReadWithoutHarm) {
  PlayoutItem big;
  // Over a million commas, each of which is written as the four characters "{2C}", so the text
  // grows to about four times the size of the title. The "end" after them shows that nothing was
  // cut off.
  big.itemTitle = QString(1 << 20, QLatin1Char(',')) + QStringLiteral("end");
  PlayoutItem back;
  back.fromText(big.toText());
  EXPECT_EQ(back.itemTitle, big.itemTitle);

  PlayoutItem odd;
  // "{zz}" and the unfinished "{4" are no escapes and stay. "{{22}}" becomes a quote between
  // braces; the escaped quote does not end the value, because the real quotes are what mark its
  // end. The equals signs without a key are passed over, and ItemType after them is still found.
  odd.fromText(
      QStringLiteral("AppVer=\"4\" Reference=\"a{zz}b{4\" ItemTitle=\"{{22}}\" =\"x\" \"=\" ItemType=\"{37}\""));
  EXPECT_EQ(odd.reference, QStringLiteral("a{zz}b{4"));
  EXPECT_EQ(odd.itemTitle, QStringLiteral("{\"}"));
  EXPECT_EQ(odd.itemType, 7);  // an escaped digit is still a digit
}

}  // namespace
}  // namespace kestrune
