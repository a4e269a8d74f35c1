/*
 * Checks how templates are turned into text from the items a service holds. The fixture fills a
 * service with a current, next and previous items, and render passes a template, a mode and an
 * optional own template to RenderFormatText. Tables cover tags, conditional sections, encoding by
 * mode and rounding of lengths, and the file list collects the pictures a text has used. The last
 * tests work without the fixture, on old tag names and on template files from disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <limits>

#include "platform/Clock.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;

namespace {

// The default length of 200.5 seconds lies halfway between two whole ones and shows as 200 in the
// duration tag.
PlayoutItemPtr makeItem(qint32 type, const QString& title, const QString& artist, float length = 200.5f) {
  auto item = PlayoutItem::create();
  item->itemType = type;
  item->itemTitle = title;
  item->artistName[0] = artist;
  item->scheduledLength = length;
  return item;
}

// The next items have a gap: 1 and 3 are set but not 2 or 4, so tests can ask for an item that is
// not there. Only the current item has a cart.
class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    service.NoPictureFileName = QStringLiteral("nopicture.jpg");
    service.ServiceName = QStringLiteral("Kestrune FM");
    auto now = makeItem(7, QStringLiteral("the night bus home"), QStringLiteral("A & B <Band>"));
    now->cartNumber = QStringLiteral("S1234");
    auto cart = PlayoutCart::create();
    cart->number = QStringLiteral("S1234");
    // A Windows path with an ampersand in the name: the tag shows the part after the last
    // backslash, and the ampersand shows whether it was encoded.
    cart->pictureFileNames = {QStringLiteral("C:\\Pics\\Bus & Home.jpg")};
    cart->introEnd = 12.5f;
    now->cart = cart;
    service.SetCurrentItem(now);
    service.setNextItem(1, makeItem(4, QStringLiteral("Advert"), QString()));
    service.setNextItem(3, makeItem(3, QStringLiteral("Ident"), QString()));
    service.setPreviousItem(1, makeItem(7, QStringLiteral("Before"), QStringLiteral("Old Artist")));
    service.setPreviousItem(2, makeItem(7, QStringLiteral("Before That"), QStringLiteral("Older")));
  }
  // Picture files gather in the member list over several calls within a test, which the test of
  // that list relies on.
  QString render(const QString& t, int mode = rendermode::Plain, const QString& own = {}) {
    return RenderFormatText(t, service, own, files, mode);
  }
  cKIVService service;
  QStringList files;
};

// A tag names an item and a field, with an optional last sign: "/" for upper case, "^" for
// capitals at word starts, "\" for lower case. An unknown field of a known item gives nothing,
// while an unknown item leaves the tag's text without its brackets.
TEST_F(Renderer, TagsAndSelectors) {
  struct Case {
    const char* templ;
    const char* expected;
  } cases[] = {
      {"<KIV_NOW_ITEMTITLE>", "the night bus home"},
      {"<KIV_NOW_ITEMTITLE/>", "THE NIGHT BUS HOME"},
      {"<KIV_NOW_ITEMTITLE^>", "The Night Bus Home"},
      {"<KIV_PREVIOUS_ITEMTITLE\\>", "before"},
      {"<KIV_NEXT_ITEMTITLE>|<KIV_NEXT1_ITEMTITLE>|<KIV_NEXT3_ITEMTITLE>", "Advert|Advert|Ident"},
      {"<KIV_PREV2_ITEMTITLE>|<KIV_PREVIOUS2_ITEMTITLE>", "Before That|Before"},
      {"<KIV_NEXT51_ITEMTITLE>", "KIV_NEXT51_ITEMTITLE"},
      {"<KIV_NEXT99999_ITEMTITLE>", "KIV_NEXT99999_ITEMTITLE"},
      // Item numbers beyond any integer type still name no item; beyond it below, item 1.
      {"<KIV_NEXT99999999999999999999_ITEMTITLE>", "KIV_NEXT99999999999999999999_ITEMTITLE"},
      {"<KIV_PREV9223372036854775808_ITEMTITLE>", "KIV_PREV9223372036854775808_ITEMTITLE"},
      {"<KIV_NEXT-99999999999999999999_ITEMTITLE>", "Advert"},
      {"<KIV_FOO_BAR>", "KIV_FOO_BAR"},
      {"<KIV_NOW_NOSUCHFIELD>x", "x"},
      {"<<KIV_NOW_ITEMTITLE>", "<<KIV_NOW_ITEMTITLE>"},
      {"<b><KIV_NOW_ITEMTITLE></b>", "<b>the night bus home</b>"},
      {"by <KIV_NOW_ITEMTITLE", "by the night bus home"},
      {"<KIV_NOW_CARTNUMBER>", "S1234"},
      {"<KIV_NOW_CART_NUMBER>", "S1234"},
      {"<KIV_NOW_CART_INTROEND>", "12.5"},
      {"<KIV_NOW_CART_INTROENDMS>", "12500"},
      {"<KIV_NEXT_CART_NUMBER>", ""},
      {"<KIV_NOW_DURATIONSECS>", "200"},
      {"<KIV_NOW_PICTUREFILENAME>|<KIV_NEXT_PICTUREFILENAME>", "Bus & Home.jpg|nopicture.jpg"},
      {"<KIV_SPECIAL_SERVICENAME/>", "KESTRUNE FM"},
      {"<KIV_SIMPLETEXT>", ""},
      {"", ""},
  };
  // NEXT without a number is item 1. PREV2 reads the second previous item, but PREVIOUS2 still
  // reads the first. Next item 51 is out of range, so its tag comes out as text, while a number
  // far below zero falls back to item 1. A tag left open at the end of the template is still read.
  for (const auto& c : cases) EXPECT_EQ(render(QString::fromUtf8(c.templ)), QString::fromUtf8(c.expected)) << c.templ;
}

// A section opens with a condition in parentheses and shows its remainder only when that holds. A
// bracket pair without a condition is plain text, but loses its brackets when it directly follows
// a conditional section: S, live and an empty pair give "Slive".
TEST_F(Renderer, OptionalSections) {
  struct Case {
    const char* templ;
    const char* expected;
  } cases[] = {
      {"[live] <KIV_NOW_ITEMTITLE>", "[live] the night bus home"},
      {"[(<KIV_NOW_ITEMTYPE>=Song)S][live][]", "Slive"},
      {"[(<KIV_NOW_ITEMTYPE>=Song)<KIV_NOW_ITEMTITLE> by x][(<KIV_NOW_ITEMTYPE>!=Song)<KIV_NOW_ITEMTITLE>]",
       "the night bus home by x"},
      {"[(<KIV_NEXT_ITEMTYPE>=Song)A][(<KIV_NEXT_ITEMTYPE>!=Song)B]", "B"},
      {"[(<KIV_NOW_ITEMTYPE>=song)1][(<KIV_NOW_ITEMTYPE>=7)2][(<KIV_NOW_ITEMTYPE>=Track)3]", "123"},
      {"[(<KIV_NOW_ITEMTYPE>=Foo)x][(<KIV_NEXT4_ITEMTYPE>=Foo)y]", "y"},
      {"[(<KIV_NOW_ITEMTYPE>!=NEWS)n]", "n"},
      {"[(<KIV_NOW_ITEMTYPE>=Song )x]", ""},
      {"[(<KIV_NOW_ITEMTYPE/>=Song)x][(<KIV_NOW_ITEMTYPE/>=7)y]", "y"},
      {"[(<KIV_NOW_ITEMTITLE>)(Now: <KIV_NOW_ITEMTITLE>)]", "(Now: the night bus home)"},
      {"[(<KIV_NEXT_ARTISTNAMES>!=)has artist]", ""},
      {"[(<KIV_NOW_ITEMTITLE>=X)abc", ""},
      {"[(<KIV_NOW_ITEMTITLE>=THE NIGHT BUS HOME)abc", "abc"},
      {"[(<KIV_NOW_ITEMTYPE>=7)x] a [[b] c", "x a [[b] c"},
      {"[(<KIV_NOW_ITEMTYPE>=7)x][", "x["},
  };
  // For an item of type 7 the words Song, song and Track and the number 7 all match, but "Song "
  // with a blank does not. With "/" the type is compared as the text 7, so Song fails. Other
  // values ignore case, and a condition without a comparison holds when its value is not empty. A
  // section left open runs to the end of the template.
  for (const auto& c : cases) EXPECT_EQ(render(QString::fromUtf8(c.templ)), QString::fromUtf8(c.expected)) << c.templ;
}

// The blank in "a b=" belongs to the template and stays, while blanks in the artist's name become
// "+" in URL mode.
TEST_F(Renderer, ModesEncodeValuesNotTheTemplate) {
  EXPECT_EQ(render(QStringLiteral("a b=<KIV_NOW_ARTISTNAME_1>"), rendermode::Url),
            QStringLiteral("a b=A+%26+B+%3CBand%3E"));
  // In URL mode the file-name words go as they are...
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_PICTUREFILENAME>"), rendermode::Url), QStringLiteral("Bus & Home.jpg"));
  // ...but XML mode escapes every value, so the document stays well formed.
  EXPECT_EQ(render(QStringLiteral("<a><KIV_NOW_ARTISTNAME_1></a>"), rendermode::Xml),
            QStringLiteral("<a>A &amp; B &lt;Band&gt;</a>"));
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_PICTUREFILENAME>"), rendermode::Xml), QStringLiteral("Bus &amp; Home.jpg"));
  // A mode number that is none of the named ones renders like Plain.
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_ITEMTITLE>"), 7), QStringLiteral("the night bus home"));
}

// The escaping and the case suffixes look at several characters at a time: every length around
// those blocks, with the character that matters at every place, against the plain definitions.
TEST_F(Renderer, EscapingAndCaseAtEveryPlaceOfAValue) {
  // Works out the expected text one character at a time, independently of the renderer, so that
  // both cannot share a mistake.
  auto escaped = [](const QString& v) {
    QString out;
    for (QChar c : v) {
      switch (c.unicode()) {
        case '&':
          out += QStringLiteral("&amp;");
          break;
        case '"':
          out += QStringLiteral("&quot;");
          break;
        case '\'':
          out += QStringLiteral("&apos;");
          break;
        case '<':
          out += QStringLiteral("&lt;");
          break;
        case '>':
          out += QStringLiteral("&gt;");
          break;
        default:
          out += c;
      }
    }
    return out;
  };
  // Neighbours of the five by one bit, which must stay as they are.
  const QString marks = QStringLiteral("&\"'<>%=?#");
  // The alphabet string below has 36 characters, so left() yields the full length even at 35.
  for (int length = 0; length <= 35; ++length) {
    // The place runs up to and including the length. At the length itself no character is
    // replaced, which checks the unmarked value too.
    for (int at = 0; at <= length; ++at) {
      for (QChar mark : marks) {
        QString value = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ").left(length);
        // Keeps the write inside the string: with at equal to length there is no character to
        // replace.
        if (at < length) value[at] = mark;
        // The title is changed on the item the service already holds, so the next render sees it
        // without setting the item again.
        service.CurrentItem()->itemTitle = value;
        ASSERT_EQ(render(QStringLiteral("<KIV_NOW_ITEMTITLE>"), rendermode::Xml), escaped(value))
            << value.toStdString();
        // Overwrites the mark at the same place. The upper case of this letter is U+00C9, so
        // changing only a to z would not be enough.
        if (at < length) value[at] = QChar(0x00E9);  // a letter outside ASCII
        service.CurrentItem()->itemTitle = value;
        ASSERT_EQ(render(QStringLiteral("<KIV_NOW_ITEMTITLE/>")), value.toUpper()) << value.toStdString();
        ASSERT_EQ(render(QStringLiteral("<KIV_NOW_ITEMTITLE\\>")), value.toLower()) << value.toStdString();
      }
    }
  }
}

// The blank and ampersand written in the own template stay as they are in each mode; only the
// artist's name is encoded. Encoding the finished text once more would turn "&amp;" into
// "&amp;amp;".
TEST_F(Renderer, SimpleTextAndSpecialValuesAreEncodedOnceInEachMode) {
  service.ServiceName = QStringLiteral("Kestrune & <FM>");
  const QString own = QStringLiteral("x & <KIV_NOW_ARTISTNAME_1>");
  struct Case {
    int mode;
    const char* simpleText;
    const char* special;
  } cases[] = {
      {rendermode::Plain, "x & A & B <Band>", "Kestrune & <FM>"},
      // The own template's values are encoded by its own rendering; the tag's value is not encoded again.
      {rendermode::Url, "x & A+%26+B+%3CBand%3E", "Kestrune+%26+%3CFM%3E"},
      {rendermode::Xml, "x & A &amp; B &lt;Band&gt;", "Kestrune &amp; &lt;FM&gt;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render(QStringLiteral("<KIV_SIMPLETEXT>"), c.mode, own), QString::fromUtf8(c.simpleText)) << c.mode;
    EXPECT_EQ(render(QStringLiteral("<KIV_SPECIAL_SERVICENAME>"), c.mode), QString::fromUtf8(c.special)) << c.mode;
  }
  // Only blanks are trimmed from a SPECIAL value; tabs and line breaks are the value's own.
  service.ServiceName = QStringLiteral("  \tKestrune FM\r\n  ");
  EXPECT_EQ(render(QStringLiteral("[<KIV_SPECIAL_SERVICENAME>]")), QStringLiteral("[\tKestrune FM\r\n]"));
}

// A title that looks like a section and a tag must come out letter for letter; otherwise song data
// could act as a template.
TEST_F(Renderer, ValuesAreNotRenderedAgain) {
  service.CurrentItem()->itemTitle = QStringLiteral("[(<KIV_NOW_ITEMTYPE>=7)x]<KIV_NOW_CARTNUMBER>");
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_ITEMTITLE>")),
            QStringLiteral("[(<KIV_NOW_ITEMTYPE>=7)x]<KIV_NOW_CARTNUMBER>"));
}

// The tag for the own template gives nothing inside the own template, which leaves the blank
// before it. Expanding it there would never end.
TEST_F(Renderer, SimpleTextIsRenderedOneLevelDeep) {
  EXPECT_EQ(render(QStringLiteral("[<KIV_SIMPLETEXT>]"), rendermode::Plain,
                   QStringLiteral("<KIV_NOW_ITEMTITLE> <KIV_SIMPLETEXT>")),
            QStringLiteral("[the night bus home ]"));
}

TEST_F(Renderer, PictureFilesAreListedOnce) {
  render(QStringLiteral("[(<KIV_NOW_PICTUREFILENAME>!=)x]"));
  EXPECT_TRUE(files.isEmpty());  // conditions collect nothing
  render(QStringLiteral("<KIV_NOW_PICTUREFILENAME><KIV_NOW_PICTUREFILENAME>"));
  render(QStringLiteral("<KIV_NOW_PICTUREFILENAME>"));
  // The list holds the full path although the rendered text shows only the file name, and three
  // uses leave one entry.
  EXPECT_EQ(files, QStringList{QStringLiteral("C:\\Pics\\Bus & Home.jpg")});
  // With true the whole path is compared without regard to case, so this spelling counts as
  // present.
  AddUniqueToList(files, QStringLiteral("c:\\pics\\bus & home.JPG"), true);
  EXPECT_EQ(files.size(), 1);
  // With false only the file name counts: another drive and folder with the same name adds
  // nothing.
  AddUniqueToList(files, QStringLiteral("D:\\other\\BUS & HOME.jpg"), false);
  EXPECT_EQ(files.size(), 1);
}

// Halves go to the even neighbour: 3.5 gives 4 and 2.5 gives 2. A value of -0.4 gives 0 without a
// sign. Values beyond 64 bits are written with all their digits, while infinity and not-a-number
// give 0.
TEST_F(Renderer, WideDurations) {
  struct Case {
    float seconds;
    const char* expected;
  } cases[] = {
      {40000.5f, "40000"},
      {3.5f, "4"},
      {2.5f, "2"},
      {-0.4f, "0"},
      {9223372036854775808.0f, "9223372036854775808"},  // 2^63: one past the 64-bit range
      {1e20f, "100000002004087734272"},                 // the float nearest 1e20, all its digits
      {-1e20f, "-100000002004087734272"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
      {std::numeric_limits<float>::infinity(), "0"},
      {std::numeric_limits<float>::quiet_NaN(), "0"},
  };
  for (const Case& c : cases) {
    // Set on the current item in place, so each case replaces the length of the one before.
    service.CurrentItem()->scheduledLength = c.seconds;
    EXPECT_EQ(render(QStringLiteral("<KIV_NOW_DURATIONSECS>")), QString::fromUtf8(c.expected)) << c.expected;
  }
}

// Old field names are found in any case and replaced by the present ones in capitals. The number
// inside ARTIST2NAME moves to the end as ARTISTNAME_2. Text without tags comes back unchanged.
TEST(LegacyTags, AreUpgraded) {
  EXPECT_EQ(UpgradeLegacyTags(QStringLiteral("<KIV_NOW_ItemName> <KIV_NEXT_artists> <KIV_NOW_ARTIST2NAME>")),
            QStringLiteral("<KIV_NOW_ITEMTITLE> <KIV_NEXT_ARTISTNAMES> <KIV_NOW_ARTISTNAME_2>"));
  EXPECT_EQ(UpgradeLegacyTags(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(TemplateFiles, ExpandedFromTheTemplateFolderOnly) {
  test::ScopedMachineRoot root;
  PlayoutGeneralInterface general;
  // Only the address is stored as current, so it must be cleared before this local object goes out
  // of scope at the end of the test.
  PlayoutGeneralInterface::setCurrent(&general);
  const QString folder = general.fileLocation(PlayoutGeneralInterface::kTemplateFolder);
  // The template folder has to exist before files can be written into it.
  QDir().mkpath(folder);
  auto write = [](const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  };
  // The file names itself. The inner tag is left as text, which shows that an inserted file is not
  // searched for further files.
  write(folder + QStringLiteral("/Footer"), "Now: <KIV_NOW_ITEMTITLE> <Footer>");
  write(folder + QStringLiteral("/Station Sign-Off.TXT"), "Bye from <KIV_NOW_ARTISTNAMES>");
  // Lies outside the template folder, as the target for the paths tried below.
  write(root.path() + QStringLiteral("/secret"), "secret");
  cKIVService service;
  service.SetCurrentItem(makeItem(7, QStringLiteral("Song"), QStringLiteral("Band")));
  // The four leading signs are dropped, and the tag inside the file is rendered with the current
  // item.
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("####<Footer>!"), service), QStringLiteral("Now: Song <Footer>!"));
  // Names are found without regard to case, as the Windows program found them.
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("<FOOTER>|<station sign-off.txt>"), service),
            QStringLiteral("Now: Song <Footer>|Bye from Band"));
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("a < b"), service), QStringLiteral("a < b"));
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("x<>y"), service), QStringLiteral("x<>y"));
  // A name without a file gives nothing, so both blanks around it remain. A lone "<" and an empty
  // pair "<>" are no names and stay.
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("a <Missing> b"), service), QStringLiteral("a  b"));
  // The absolute path names a file that does exist, so its empty result comes from the folder rule
  // and not from a missing file.
  EXPECT_EQ(
      ExpandTemplateFiles(QStringLiteral("[<../../secret>][<") + root.path() + QStringLiteral("/secret>]"), service),
      QStringLiteral("[][]"));
  PlayoutGeneralInterface::setCurrent(nullptr);
}

}  // namespace
