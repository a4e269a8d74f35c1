// What compiling templates once could get wrong: tags that only form once the sections are
// decided, the cache handing out a template whose text has changed, and values whose case or
// escaping is applied in place.
#include <gtest/gtest.h>

#include <vector>

#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;

namespace {

class CompiledTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    auto now = PlayoutItem::create();
    now->itemType = 7;
    now->itemTitle = QStringLiteral("Night bus");
    now->artistName[0] = QStringLiteral("straße ǅ \"q\" 'a'");
    service.SetCurrentItem(now);
  }
  QString render(const QString& t, int mode = rendermode::Plain, const QString& own = {}) {
    return RenderFormatText(t, service, own, files, mode);
  }
  cKIVService service;
  QStringList files;
};

TEST_F(CompiledTemplate, TagsThatFormAcrossSectionEdges) {
  struct Case {
    const char *templ, *expected;
  } cases[] = {
      // A hidden section joins a "<" to the tag text after it.
      {"[(<KIV_NOW_ITEMTYPE>=7)x]<[(<KIV_NOW_ITEMTYPE>=0)gone]KIV_NOW_ITEMTITLE>", "xNight bus"},
      {"[(<KIV_NOW_ITEMTYPE>=0)x]<[(<KIV_NOW_ITEMTYPE>=7)KIV_NOW_]ITEMTITLE>", "Night bus"},
      {"[(<KIV_NOW_ITEMTYPE>=7)<KIV_NOW_]ITEMTITLE>", "Night bus"},
      {"[(<KIV_NOW_ITEMTYPE>=7)<KIV]_NOW_ITEMTITLE>", "Night bus"},
      // A shown section after "<K" makes no tag when it does not go on with "IV".
      {"[(<KIV_NOW_ITEMTYPE>=7)a]<K[(<KIV_NOW_ITEMTYPE>=7)x]IV_NOW_ITEMTITLE>", "a<KxIV_NOW_ITEMTITLE>"},
      // A tag without ">" takes the rest, shown sections included ("ITEMTITLEx" names nothing).
      {"[(<KIV_NOW_ITEMTYPE>=7)a]<KIV_NOW_ITEMTITLE[(<KIV_NOW_ITEMTYPE>=7)x]", "a"},
      {"[(<KIV_NOW_ITEMTYPE>=7)a]<KIV_NOW_ITEMTITLE[(<KIV_NOW_ITEMTYPE>=0)x]", "aNight bus"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render(QString::fromUtf8(c.templ)), QString::fromUtf8(c.expected)) << c.templ;
    EXPECT_EQ(render(QString::fromUtf8(c.templ)), QString::fromUtf8(c.expected)) << c.templ << " (cached)";
  }
}

TEST_F(CompiledTemplate, TheCacheFollowsTheText) {
  // The caller's text changed in place after it was rendered.
  QString text = QStringLiteral("<KIV_NOW_ITEMTITLE>");
  EXPECT_EQ(render(text), QStringLiteral("Night bus"));
  text[5] = QLatin1Char('X');
  EXPECT_EQ(render(text), QStringLiteral("KIV_XOW_ITEMTITLE"));  // no such selector

  // Raw characters changed under the same QString.
  std::vector<QChar> buffer(22, QLatin1Char(' '));
  const QString tag = QStringLiteral("<KIV_NOW_ITEMTITLE/>");
  std::copy(tag.begin(), tag.end(), buffer.begin());
  const QString raw = QString::fromRawData(buffer.data(), qsizetype(buffer.size()));
  EXPECT_EQ(render(raw), QStringLiteral("NIGHT BUS  "));
  buffer[18] = QLatin1Char('\\');
  EXPECT_EQ(render(raw), QStringLiteral("night bus  "));

  // More templates than the cache keeps, then the first again.
  for (int n = 0; n < 200; ++n)
    EXPECT_EQ(render(QString::number(n) + QStringLiteral("<KIV_NOW_ITEMTYPE>")), QString::number(n) + QLatin1Char('7'));
  EXPECT_EQ(render(QStringLiteral("0<KIV_NOW_ITEMTYPE>")), QStringLiteral("07"));
}

TEST_F(CompiledTemplate, CaseAndEscapingOfValues) {
  struct Case {
    const char* templ;
    int mode;
    const char* expected;
  } cases[] = {
      {"<KIV_NOW_ARTISTNAME_1/>", rendermode::Plain, "STRASSE Ǆ \"Q\" 'A'"},
      {"<KIV_NOW_ARTISTNAME_1\\>", rendermode::Plain, "straße ǆ \"q\" 'a'"},
      {"<KIV_NOW_ARTISTNAME_1^>", rendermode::Plain, "Straße Ǆ \"q\" 'a'"},
      {"[<KIV_NOW_ARTISTNAME_1/>]", rendermode::Xml, "[STRASSE Ǆ &quot;Q&quot; &apos;A&apos;]"},
      {"<a><KIV_NOW_ITEMTITLE^>&<KIV_NOW_ARTISTNAMES></a>", rendermode::Xml,
       "<a>Night Bus&straße ǅ &quot;q&quot; &apos;a&apos;</a>"},
      {"<KIV_NOW_ITEMTITLE/>&<KIV_NOW_ITEMTITLE^>", rendermode::Url, "NIGHT+BUS&Night+Bus"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render(QString::fromUtf8(c.templ), c.mode), QString::fromUtf8(c.expected)) << c.templ << " " << c.mode;
}

}  // namespace
