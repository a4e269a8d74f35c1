/*
 * Holds the fixed tables behind the template tags: the groups of field words, the captions for
 * choosing an item, and the words that stand for item types. tagForField turns a field word, its
 * group's key and an item choice into the tag text. The tables are built on first use and then
 * shared read-only.
 */
#include "templates/FieldCatalogue.h"

namespace kestrune {

namespace {

// Groups form a tree through their parent keys: an empty parent marks a top group (GENERAL, CART,
// SPECIAL), and the others name one of these. A parent is added before its children, so a reader
// going through the list in order has already met it; keep that order when adding groups.
std::vector<FieldGroup> buildCatalogue() {
  std::vector<FieldGroup> groups;
  auto add = [&](const char* key, const char* caption, const char* parent, QStringList fields, bool expanded) {
    groups.push_back({QString::fromLatin1(key), QString::fromLatin1(caption), QString::fromLatin1(parent),
                      std::move(fields), expanded});
  };
  QStringList general = {QStringLiteral("ItemTitle"), QStringLiteral("ArtistNames")};
  // Gives ArtistName_1 to ArtistName_3, numbered from 1.
  for (int i = 1; i <= 3; ++i) general << QStringLiteral("ArtistName_%1").arg(i);
  add("GENERAL", "General", "", general, true);
  add("LOGSCHED", "Scheduling Information", "GENERAL",
      {"ScheduledCategory", "ScheduledType", "ScheduledGender", "ScheduledEra", "ScheduledYear",
       "ScheduledCharacteristic_1", "ScheduledCharacteristicEnd_1"},
      false);
  QStringList extended = {QStringLiteral("ReferenceDateTime"), QStringLiteral("PictureFilename"),
                          QStringLiteral("ItemNumber"), QStringLiteral("ItemTitleNumber")};
  for (int i = 1; i <= 3; ++i) extended << QStringLiteral("ArtistNumber_%1").arg(i);
  extended << QStringList{"ItemType",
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
                          "XML"};
  add("LOGEXTENDED", "Extended Information", "GENERAL", extended, false);
  add("CART", "Cart", "", {"Cart_Number", "Cart_ItemTitle", "Cart_ArtistName_1", "Cart_ItemDescription_1"}, true);
  add("CARTTIMING", "Timing", "CART",
      {"Cart_AudioLength", "Cart_IntroStart", "Cart_IntroMid", "Cart_IntroEnd", "Cart_IntroLength", "Cart_HookStart",
       "Cart_HookEnd", "Cart_HookLength", "Cart_LoopStart", "Cart_LoopEnd", "Cart_LoopNumberLoops",
       "Cart_LoopPlayToEnd", "Cart_Extro", "Cart_TotalLength"},
      false);
  add("CARTTIMINGOTHER", "Timing (Alternate)", "CART",
      {"Cart_IntroStartString", "Cart_IntroStartMS", "Cart_IntroMidString", "Cart_IntroMidMS", "Cart_IntroEndString",
       "Cart_IntroEndMS", "Cart_IntroLengthString", "Cart_IntroLengthMS", "Cart_HookStartString", "Cart_HookStartMS",
       "Cart_HookEndString", "Cart_HookEndMS", "Cart_HookLengthString", "Cart_HookLengthMS", "Cart_ExtroString",
       "Cart_ExtroMS", "Cart_TotalLengthString", "Cart_TotalLengthMS"},
      false);
  add("CARTCONTENT", "Content Type", "CART",
      {"Cart_ContentTypeNumber", "Cart_ContentTypeInfo", "Cart_CategoryNumber", "Cart_CategoryInfo"}, false);
  add("CARTEXTENDED", "Extended Information", "CART",
      {"Cart_EndType", "Cart_EndTypeDescription_1", "Cart_TextColour", "Cart_BackColour", "Cart_URL",
       "Cart_CustomField_1", "Cart_CustomField_2", "Cart_CustomField_3", "Cart_LastModifiedDate",
       "Cart_LastModifiedTime", "Cart_OnlineStoreReference", "Cart_KillDate", "Cart_PictureFileName",
       "Cart_NumberPictures", "Cart_AudioFileExists", "Cart_AudioFileName", "Cart_AudioFileType", "Cart_AudioFormat",
       "Cart_xml"},
      false);
  add("CARTCOPYRIGHT", "Copyright", "CART",
      {"Cart_ISRC", "Cart_ProductTitle", "Cart_MusicTitle", "Cart_RecordLabel", "Cart_RecordNumber", "Cart_Composer",
       "Cart_Performer", "Cart_Publisher", "Cart_CopyrightCode", "Cart_CopyrightTotalDuration",
       "Cart_CopyrightMusicDuration"},
      false);
  add("CARTNOTES", "Notes", "CART", {"Cart_StudioNotes", "Cart_DABNotes", "Cart_WebNotes"}, false);
  // These fields don't depend on an item, and tagForField recognises them by this key; renaming it
  // here alone would give them item tags. Some words contain blanks and commas, which go into the
  // tag unchanged.
  add("SPECIAL", "Special", "",
      {"CurrentDateTime", "CurrentDateTimeXML", "NowHour24", "NowHour12", "Now_DDDD,DD MMM YYYY HH:NN", "NextHour24",
       "NextHour12", "Next_DDDD,DD MMM YYYY HH:NN", "GMT_DDDD,DD MMM YYYY HH:NN", "GMTHour24", "GMTHour12",
       "LastUpdateNumber", "PresenterLoginName", "PresenterFullName", "ShowReference", "ShowTitle",
       "LastSocialReference", "LastSocialPost", "NoPictureFileName"},
      false);
  return groups;
}

}  // namespace

const std::vector<FieldGroup>& fieldCatalogue() {
  // Built once, at the first call, and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<FieldGroup> catalogue = buildCatalogue();
  return catalogue;
}

// The order is the one tagForField handles the choices in: current, next, previous, coming soon.
// ItemChoice::None has no caption.
QStringList itemChoiceCaptions() {
  return {QStringLiteral("Current Item"), QStringLiteral("Next Item"), QStringLiteral("Previous Item"),
          QStringLiteral("'Coming Soon' Item")};
}

// The word is put in upper case without being looked up in the catalogue. "ItemTitle" in "GENERAL"
// with Next gives "<KIV_NEXT_ITEMTITLE>".
QString tagForField(const QString& fieldWord, const QString& parentKey, ItemChoice choice) {
  QString selector;
  // `parentKey` is the key of the group that holds the field, compared with case. The choice is
  // ignored here, so even None gives a tag: "NowHour24" becomes "<KIV_SPECIAL_NOWHOUR24>".
  if (parentKey == QLatin1String("SPECIAL")) {
    selector = QStringLiteral("SPECIAL");
  } else {
    switch (choice) {
      case ItemChoice::Current:
        selector = QStringLiteral("NOW");
        break;
      case ItemChoice::Next:
        selector = QStringLiteral("NEXT");
        break;
      case ItemChoice::Previous:
        selector = QStringLiteral("PREVIOUS");
        break;
      case ItemChoice::ComingSoon:
        selector = QStringLiteral("COMING");
        break;
      // Without an item there is nothing for the tag to refer to, so the result is an empty string
      // that callers must expect.
      case ItemChoice::None:
        return {};
    }
  }
  return QStringLiteral("<KIV_") + selector + QLatin1Char('_') + fieldWord.toUpper() + QLatin1Char('>');
}

// Each row ties one or two type numbers to the words for them, in upper case and with the numbers
// themselves as text. Only the news row has two different numbers, 42 and 41, and so lists both.
// No word stands in two rows, which keeps a search independent of the row order; new words should
// keep to that.
const std::vector<ItemTypeWords>& itemTypeWords() {
  static const std::vector<ItemTypeWords> words = {
      {7, 7, {"SONG", "TRACK", "PLAYGRID", "7"}},
      {4, 4, {"ADVERT", "AD", "SPOTSET", "4"}},
      {3, 3, {"JINGLE", "RCART", "ID", "LINK", "3"}},
      {42, 41, {"NEWS", "NEWSAUDIO", "NEWSSTORY", "42", "41"}},
      {2, 2, {"CART", "HDITEM", "2"}},
      {9, 9, {"VOICE", "VOICELINK", "VOICECUSTOM", "VCUSTOM", "9"}},
  };
  return words;
}

}  // namespace kestrune
