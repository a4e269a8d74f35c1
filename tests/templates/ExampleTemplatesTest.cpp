// The example templates of docs/examples render through the real renderer against the sample
// service of the tag reference: every tag is known, every section closes, and the page stays
// well-formed XML with values that need escaping.
#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include "platform/Clock.h"
#include "service/cKIVService.h"
#include "tagreference/TagReference.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;

namespace {

QString exampleText(const char* name) {
  QFile file(QStringLiteral(KESTRUNE_SOURCE_DIR "/docs/examples/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

class ExampleTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::setFixed(tagreference::sampleMoment());
    tagreference::fillSampleService(service);
  }
  void TearDown() override { Clock::release(); }
  cKIVService service;
};

TEST_F(ExampleTemplates, NowPlayingPageIsWellFormedWithTheItemsOnIt) {
  const QString page = RenderFormatText(exampleText("now-playing.xhtml"), service, {}, rendermode::Xml);
  EXPECT_FALSE(page.contains(QLatin1String("KIV_"))) << page.toStdString();
  for (const char* shown : {"<title>Kestrune FM - now playing</title>", "Late Drive with Sam Reed",
                            "<p class=\"now\">the night bus home</p>", "A &amp; B &amp; Cleo",
                            "Before: Before Midnight", "Updated 14:07:30"})
    EXPECT_TRUE(page.contains(QLatin1String(shown))) << shown << "\n" << page.toStdString();
  // The next item is an advert: the page names only songs as next.
  EXPECT_FALSE(page.contains(QLatin1String("Spring Sale"))) << page.toStdString();
  QXmlStreamReader xml(page);
  while (!xml.atEnd()) xml.readNext();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber() << "\n"
                               << page.toStdString();
}

TEST_F(ExampleTemplates, DabLabelFitsTheReceiver) {
  const QString song = RenderFormatText(exampleText("dab-label.txt"), service, {}, rendermode::Plain);
  EXPECT_EQ(song.toStdString(), "the night bus home by A & B & Cleo on Kestrune FM");
  // Not a song on air: the show and its presenter.
  service.SetCurrentItem(service.NextItem(1));
  const QString advert = RenderFormatText(exampleText("dab-label.txt"), service, {}, rendermode::Plain);
  EXPECT_EQ(advert.toStdString(), "Kestrune FM: Late Drive with Sam Reed");
  EXPECT_LE(song.size(), 128);
}

}  // namespace
