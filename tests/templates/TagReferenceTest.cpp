// The template-tag reference (docs/template-tags.md): the page is what the generator writes from
// the field catalogue, every catalogue word is described and reads something, and every example
// gives what the page says.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/Clock.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "tagreference/TagReference.h"
#include "templates/FieldCatalogue.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;

namespace {

// Compares line by line instead of as one string, so that a failure names the first line that
// differs.
TEST(TagReference, PageIsWhatTheGeneratorWrites) {
  const QString path = QStringLiteral(KESTRUNE_SOURCE_DIR "/docs/template-tags.md");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QStringList onDisk = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  const QStringList made = tagreference::markdown().split(QLatin1Char('\n'));
  // Counts equal lines from the top and stops at the first difference or at the end of the shorter
  // page.
  qsizetype line = 0;
  while (line < onDisk.size() && line < made.size() && onDisk[line] == made[line]) ++line;
  // Both ends must be reached: a page that merely begins like the other stops at its own end and
  // fails. Past the end, value(line) gives an empty string, so the message can still be built.
  EXPECT_TRUE(line == onDisk.size() && line == made.size())
      << "docs/template-tags.md differs from the field catalogue's reference at line " << line + 1
      << ":\n  file: " << onDisk.value(line).toStdString() << "\n  made: " << made.value(line).toStdString()
      << "\nWrite it again with: " KESTRUNE_BINARY_DIR "/tools/tagreference/template_tag_reference " KESTRUNE_SOURCE_DIR
         "/docs/template-tags.md";
}

TEST(TagReference, EveryCatalogueWordIsDescribedAndReadsAValue) {
  // Compared with an empty string, not tested for emptiness, so that a failure prints the
  // mismatches themselves.
  EXPECT_EQ(tagreference::descriptionMismatches().join(QLatin1Char('\n')).toStdString(), "");
  cKIVService service;
  // Special words are gathered first and asked of the service after the loop, as they are no
  // properties of an item or cart.
  QStringList special = tagreference::extraSpecialWords();
  for (const FieldGroup& g : fieldCatalogue()) {
    if (g.key == QLatin1String("SPECIAL")) {
      special << g.fields;
      continue;
    }
    // Item words name an item property, "Cart_" words a cart property; "_n" is an argument.
    for (const QString& word : g.fields) {
      const bool cartWord = word.startsWith(QLatin1String("Cart_"));
      // "Cart_Number" loses its first five characters and is looked up as "Number" among the
      // cart's properties; "ArtistName_2" is cut at the underscore and looked up as "ArtistName"
      // among the item's.
      const QString name = (cartWord ? word.mid(5) : word).section(QLatin1Char('_'), 0, 0);
      const int id = cartWord ? PlayoutCart::propertyId(name) : PlayoutItem::propertyId(name);
      EXPECT_GE(id, 0) << word.toStdString() << " reads nothing";
    }
  }
  // The service answers an unknown word with a text, not an error, so that text is what gives it
  // away.
  for (const QString& word : special)
    EXPECT_FALSE(service.GetSpecialElementByName(word).startsWith(QLatin1String("Unknown tag"))) << word.toStdString();
}

TEST(TagReference, ExamplesGiveWhatThePageSays) {
  // Fixed before the sample service is filled and rendered, so examples that show a time give the
  // same result on every run.
  Clock::setFixed(tagreference::sampleMoment());
  cKIVService service;
  tagreference::fillSampleService(service);
  const auto examples = tagreference::examples();
  // Without examples the loop below would pass without checking anything.
  ASSERT_FALSE(examples.empty());
  for (const tagreference::Example& e : examples) {
    QStringList files;
    EXPECT_EQ(RenderFormatText(e.templateText, service, e.ownTemplate, files, e.mode).toStdString(),
              e.result.toStdString())
        << e.templateText.toStdString() << " in mode " << e.mode;
  }
  // The clock is shared by the process; later tests need the real time again.
  Clock::release();
}

}  // namespace
