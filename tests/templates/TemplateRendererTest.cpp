#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/Clock.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;

namespace {

PlayoutItemPtr makeItem(qint32 type, const QString& title, const QString& artist, float length = 200.5f) {
  auto item = PlayoutItem::create();
  item->itemType = type;
  item->itemTitle = title;
  item->artistName[0] = artist;
  item->scheduledLength = length;
  return item;
}

class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    service.NoPictureFileName = QStringLiteral("nopicture.jpg");
    service.ServiceName = QStringLiteral("Kestrune FM");
    auto now = makeItem(7, QStringLiteral("the night bus home"), QStringLiteral("A & B <Band>"));
    now->cartNumber = QStringLiteral("S1234");
    auto cart = PlayoutCart::create();
    cart->number = QStringLiteral("S1234");
    cart->pictureFileNames = {QStringLiteral("C:\\Pics\\Bus & Home.jpg")};
    cart->introEnd = 12.5f;
    now->cart = cart;
    service.SetCurrentItem(now);
    service.setNextItem(1, makeItem(4, QStringLiteral("Advert"), QString()));
    service.setNextItem(3, makeItem(3, QStringLiteral("Ident"), QString()));
    service.setPreviousItem(1, makeItem(7, QStringLiteral("Before"), QStringLiteral("Old Artist")));
    service.setPreviousItem(2, makeItem(7, QStringLiteral("Before That"), QStringLiteral("Older")));
  }
  QString render(const QString& t, int mode = rendermode::Plain, const QString& own = {}) {
    return RenderFormatText(t, service, own, files, mode);
  }
  cKIVService service;
  QStringList files;
};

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
  for (const auto& c : cases) EXPECT_EQ(render(QString::fromUtf8(c.templ)), QString::fromUtf8(c.expected)) << c.templ;
}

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
  for (const auto& c : cases) EXPECT_EQ(render(QString::fromUtf8(c.templ)), QString::fromUtf8(c.expected)) << c.templ;
}

TEST_F(Renderer, ModesEncodeValuesNotTheTemplate) {
  EXPECT_EQ(render(QStringLiteral("a b=<KIV_NOW_ARTISTNAME_1>"), rendermode::Url), QStringLiteral("a b=A+%26+B+%3CBand%3E"));
  // In URL mode the file-name words go as they are...
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_PICTUREFILENAME>"), rendermode::Url), QStringLiteral("Bus & Home.jpg"));
  // ...but XML mode escapes every value, so the document stays well formed.
  EXPECT_EQ(render(QStringLiteral("<a><KIV_NOW_ARTISTNAME_1></a>"), rendermode::Xml),
            QStringLiteral("<a>A &amp; B &lt;Band&gt;</a>"));
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_PICTUREFILENAME>"), rendermode::Xml), QStringLiteral("Bus &amp; Home.jpg"));
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_ITEMTITLE>"), 7), QStringLiteral("the night bus home"));
}

TEST_F(Renderer, ValuesAreNotRenderedAgain) {
  service.CurrentItem()->itemTitle = QStringLiteral("[(<KIV_NOW_ITEMTYPE>=7)x]<KIV_NOW_CARTNUMBER>");
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_ITEMTITLE>")), QStringLiteral("[(<KIV_NOW_ITEMTYPE>=7)x]<KIV_NOW_CARTNUMBER>"));
}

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
  EXPECT_EQ(files, QStringList{QStringLiteral("C:\\Pics\\Bus & Home.jpg")});
  AddUniqueToList(files, QStringLiteral("c:\\pics\\bus & home.JPG"), true);
  EXPECT_EQ(files.size(), 1);
  AddUniqueToList(files, QStringLiteral("D:\\other\\BUS & HOME.jpg"), false);
  EXPECT_EQ(files.size(), 1);
}

TEST_F(Renderer, WideDurations) {
  service.CurrentItem()->scheduledLength = 40000.5f;
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_DURATIONSECS>")), QStringLiteral("40000"));
  service.CurrentItem()->scheduledLength = 3.5f;
  EXPECT_EQ(render(QStringLiteral("<KIV_NOW_DURATIONSECS>")), QStringLiteral("4"));
}

TEST(LegacyTags, AreUpgraded) {
  EXPECT_EQ(UpgradeLegacyTags(QStringLiteral("<KIV_NOW_ItemName> <KIV_NEXT_artists> <KIV_NOW_ARTIST2NAME>")),
            QStringLiteral("<KIV_NOW_ITEMTITLE> <KIV_NEXT_ARTISTNAMES> <KIV_NOW_ARTISTNAME_2>"));
  EXPECT_EQ(UpgradeLegacyTags(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(TemplateFiles, ExpandedFromTheTemplateFolderOnly) {
  test::ScopedMachineRoot root;
  PlayoutGeneralInterface general;
  PlayoutGeneralInterface::setCurrent(&general);
  const QString folder = general.fileLocation(PlayoutGeneralInterface::kTemplateFolder);
  QDir().mkpath(folder);
  auto write = [](const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  };
  write(folder + QStringLiteral("/Footer"), "Now: <KIV_NOW_ITEMTITLE> <Footer>");
  write(root.path() + QStringLiteral("/secret"), "secret");
  cKIVService service;
  service.SetCurrentItem(makeItem(7, QStringLiteral("Song"), QStringLiteral("Band")));
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("####<Footer>!"), service), QStringLiteral("Now: Song <Footer>!"));
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("a < b"), service), QStringLiteral("a < b"));
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("x<>y"), service), QStringLiteral("x<>y"));
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("a <Missing> b"), service), QStringLiteral("a  b"));
  EXPECT_EQ(ExpandTemplateFiles(QStringLiteral("[<../../secret>][<") + root.path() + QStringLiteral("/secret>]"), service),
            QStringLiteral("[][]"));
  PlayoutGeneralInterface::setCurrent(nullptr);
}

}  // namespace
