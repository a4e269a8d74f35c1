// Every field word that templates read from items and carts is a readable property.
#include <gtest/gtest.h>

#include "SampleItems.h"
#include "playout/PlayoutItem.h"

namespace kestrune {
namespace {

// Number suffixes such as "_1" are arguments, not part of the property name. The letter case does
// not matter for the test, because split() turns each word into capitals, but the words appear as
// written here in a failure message. A new word that templates may use has to be added by hand,
// since nothing else in this test would notice that it is absent.
const char* kItemWords[] = {"ItemTitle",
                            "ArtistNames",
                            "ArtistName_1",
                            "ArtistName_2",
                            "ArtistName_3",
                            "ScheduledCategory",
                            "ScheduledType",
                            "ScheduledGender",
                            "ScheduledEra",
                            "ScheduledYear",
                            "ScheduledCharacteristic_1",
                            "ScheduledCharacteristicEnd_1",
                            "ReferenceDateTime",
                            "PictureFilename",
                            "ItemNumber",
                            "ItemTitleNumber",
                            "ArtistNumber_1",
                            "ArtistNumber_2",
                            "ArtistNumber_3",
                            "ItemType",
                            "ItemTypeDescription_1",
                            "ActualEndType",
                            "ActualEndTypeDescription_1",
                            "ScheduledEndType",
                            "ScheduledEndTypeDescription_1",
                            "ItemDate",
                            "EstimatedStartDateTimeXML",
                            "EstimatedEndDateTimeXML",
                            "EstimatedStartDateTimeGMTXML",
                            "EstimatedEndDateTimeGMTXML",
                            "EstimatedStartDateTimeUTC",
                            "EstimatedEndDateTimeUTC",
                            "DurationSecs",
                            "EstimatedLength",
                            "EstimatedLengthString",
                            "EstimatedLengthMS",
                            "ScheduledLength",
                            "ScheduledLengthString",
                            "ScheduledLengthMS",
                            "ItemReference",
                            "OlvSchedulerReference",
                            "ExtSchedulerReference",
                            "XML",
                            "CartNumber",
                            "Cart",
                            "Notes",
                            "TimeStamp"};

// These words carry the prefix "Cart_", which the test takes off before it asks the cart. The last
// one, "ContentStamp", has no prefix and is asked as it stands, so the prefix has to be tested for
// and not cut blindly.
const char* kCartWords[] = {"Cart_Number",
                            "Cart_ItemTitle",
                            "Cart_ArtistName_1",
                            "Cart_ItemDescription_1",
                            "Cart_AudioLength",
                            "Cart_IntroStart",
                            "Cart_IntroMid",
                            "Cart_IntroEnd",
                            "Cart_IntroLength",
                            "Cart_HookStart",
                            "Cart_HookEnd",
                            "Cart_HookLength",
                            "Cart_LoopStart",
                            "Cart_LoopEnd",
                            "Cart_LoopNumberLoops",
                            "Cart_LoopPlayToEnd",
                            "Cart_Extro",
                            "Cart_TotalLength",
                            "Cart_IntroStartString",
                            "Cart_IntroStartMS",
                            "Cart_IntroMidString",
                            "Cart_IntroMidMS",
                            "Cart_IntroEndString",
                            "Cart_IntroEndMS",
                            "Cart_IntroLengthString",
                            "Cart_IntroLengthMS",
                            "Cart_HookStartString",
                            "Cart_HookStartMS",
                            "Cart_HookEndString",
                            "Cart_HookEndMS",
                            "Cart_HookLengthString",
                            "Cart_HookLengthMS",
                            "Cart_ExtroString",
                            "Cart_ExtroMS",
                            "Cart_TotalLengthString",
                            "Cart_TotalLengthMS",
                            "Cart_AudioLengthString",
                            "Cart_AudioLengthMS",
                            "Cart_ContentTypeNumber",
                            "Cart_ContentTypeInfo",
                            "Cart_CategoryNumber",
                            "Cart_CategoryInfo",
                            "Cart_EndType",
                            "Cart_EndTypeDescription_1",
                            "Cart_TextColour",
                            "Cart_BackColour",
                            "Cart_URL",
                            "Cart_CustomField_1",
                            "Cart_CustomField_2",
                            "Cart_CustomField_3",
                            "Cart_LastModifiedDate",
                            "Cart_LastModifiedTime",
                            "Cart_OnlineStoreReference",
                            "Cart_KillDate",
                            "Cart_PictureFileName",
                            "Cart_NumberPictures",
                            "Cart_AudioFileExists",
                            "Cart_AudioFileName",
                            "Cart_AudioFileType",
                            "Cart_AudioFormat",
                            "Cart_xml",
                            "Cart_ISRC",
                            "Cart_ProductTitle",
                            "Cart_MusicTitle",
                            "Cart_RecordLabel",
                            "Cart_RecordNumber",
                            "Cart_Composer",
                            "Cart_Performer",
                            "Cart_Publisher",
                            "Cart_CopyrightCode",
                            "Cart_CopyrightTotalDuration",
                            "Cart_CopyrightMusicDuration",
                            "Cart_StudioNotes",
                            "Cart_DABNotes",
                            "Cart_WebNotes",
                            "ContentStamp"};

// "ArtistName_2" -> name "ARTISTNAME" with the argument 2 (as templates pass it: a number).
void split(const QString& word, QString* name, QVariantList* args) {
  // A split gives at least one part even when there is no "_", so first() has something to take:
  // "Notes" becomes the name "NOTES" with no arguments.
  const QStringList parts = word.toUpper().split(QLatin1Char('_'));
  *name = parts.first();
  // Empties the caller's list first, so that a list used twice does not carry arguments from one
  // word to the next.
  args->clear();
  // Starts at 1 to pass over the name. A part that is not a number would become 0 here, so a
  // property name may not itself contain "_".
  for (qsizetype i = 1; i < parts.size(); ++i) args->append(parts[i].toDouble());
}

TEST(FieldCatalogue, EveryItemWordIsAProperty) {
  const auto item = test::fullItem();
  // Gives the word "Cart" an object to return.
  item->cart = PlayoutCart::create();
  for (const char* w : kItemWords) {
    QString name;
    QVariantList args;
    split(QString::fromLatin1(w), &name, &args);
    // Set back for each word, so a hit on the word before cannot hide a miss on this one.
    bool found = false;
    // The value is dropped: the test asks whether the name is known with these arguments, and an
    // empty value passes as well.
    item->property(name, args, &found);
    EXPECT_TRUE(found) << w;
  }
}

TEST(FieldCatalogue, EveryCartWordIsAProperty) {
  PlayoutCart cart;
  // Gives "PictureFileName" a first picture to name.
  cart.pictureFileNames << QStringLiteral("/p/a.jpg");
  for (const char* w : kCartWords) {
    QString word = QString::fromLatin1(w);
    // Cuts the five characters of "Cart_", so "Cart_IntroEnd" is asked as "IntroEnd". If the
    // prefix stayed, split() would take "CART" as the name and turn "INTROEND" into the argument
    // 0.
    if (word.startsWith(QLatin1String("Cart_"))) word = word.mid(5);
    QString name;
    QVariantList args;
    split(word, &name, &args);
    bool found = false;
    cart.property(name, args, &found);
    EXPECT_TRUE(found) << w;
  }
}

// One timing can be read as seconds, as milliseconds with "MS" or as a clock text with "String".
// The values below are fractions that a float holds exactly, so the texts expected do not hang on
// rounding errors.
TEST(PlayoutCartProperties, TimingFormsAndDerivedValues) {
  PlayoutCart cart;
  cart.introStart = 1.5f;
  cart.introEnd = 12.25f;
  cart.totalLength = 3725.0f;
  cart.audioFormat = PlayoutAudioFormat{QStringLiteral("MP3 44100 Hz")};
  cart.pictureFileNames = {QStringLiteral("/pics/a.jpg"), QStringLiteral("/pics/b.jpg")};
  cart.lastModified = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
  // Derived from two fields and not stored: 12.25 - 1.5 = 10.75. The argument 1 is accepted on
  // this timing.
  EXPECT_EQ(cart.propertyText("IntroLength", {1}), QStringLiteral("10.75"));
  // 1.5 seconds times 1000, asked in small letters to show that case does not count.
  EXPECT_EQ(cart.propertyText("introstartms"), QStringLiteral("1500"));
  // The clock form has one decimal, and 12.25 lies halfway and goes up to 12.3. The minutes are
  // written even when they are 0. The argument is a floating-point 1, the form in which templates
  // pass numbers.
  EXPECT_EQ(cart.propertyText("IntroEndString", {1.0}), QStringLiteral("0:12.3"));
  // 3725 seconds are 3600 + 2 * 60 + 5. From one hour on, the text gains an hour part and the
  // minutes are filled up to two digits.
  EXPECT_EQ(cart.propertyText("TotalLengthString"), QStringLiteral("1:02:05.0"));
  EXPECT_EQ(cart.propertyText("AudioFormat"), QStringLiteral("MP3 44100 Hz"));
  EXPECT_EQ(cart.propertyText("NumberPictures"), QStringLiteral("2"));
  // Pictures count from 1, and without an argument the first one is meant.
  EXPECT_EQ(cart.propertyText("PictureFileName"), QStringLiteral("/pics/a.jpg"));
  EXPECT_EQ(cart.propertyText("PictureFileName", {2}), QStringLiteral("/pics/b.jpg"));
  EXPECT_EQ(cart.propertyText("LastModifiedDate"), QStringLiteral("2026-03-04"));
  EXPECT_EQ(cart.propertyText("LastModifiedTime"), QStringLiteral("05:06:07"));
  // No item type was set on this cart, and it still has a description.
  EXPECT_EQ(cart.propertyText("ItemDescription", {1}), QStringLiteral("Cart"));
  EXPECT_TRUE(cart.propertyText("XML").startsWith(QStringLiteral("<Cart Number=")));
  // Starts as true, so the call has to clear it. Timings accept the argument 1, as above, but
  // there is no second one to ask for.
  bool found = true;
  cart.property("IntroStart", {2}, &found);
  EXPECT_FALSE(found);
  // A new cart has a negative total length, which marks a cart without audio. The clock form turns
  // that into an empty text, so no negative time is shown, while the plain property still gives
  // the negative number for code that tests it.
  PlayoutCart silent;
  EXPECT_EQ(silent.propertyText("TotalLengthString"), QString());
  EXPECT_LT(silent.property("TotalLength").toFloat(), 0);
}

}  // namespace
}  // namespace kestrune
