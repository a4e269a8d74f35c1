// Random templates rendered through the compiled renderer and through the plain reading of the
// two passes (ReferenceRenderer), which must give the same text and the same picture list. The
// input is read as words of the template language (selectors, field words of the catalogue,
// brackets, operators, type words) and odd characters, or, when its second byte says so, as raw
// UTF-8. Also compared: a template changed in place after it was cached, single tags and the
// expansion of template files. The renderer keeps compiled templates between inputs, which
// libFuzzer's per-input leak check takes for leaks: run with -detect_leaks=0 (leaks are still
// looked for at exit).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ReferenceRenderer.h"
#include "platform/Clock.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "templates/FieldCatalogue.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;

namespace {

PlayoutItemPtr makeItem(int n, qint32 type, bool withCart) {
  auto item = PlayoutItem::create();
  item->itemType = type;
  item->itemTitle = n % 3 ? QStringLiteral("Title %1 <b> & \"q\" 'a'").arg(n) : QStringLiteral("ça ß İı ǅ title");
  item->artistName[0] = QStringLiteral("Artist %1").arg(n);
  if (n % 2) item->artistName[2] = QStringLiteral("third ONE");
  item->notes = n % 4 ? QStringLiteral("[(<KIV_NOW_ITEMTYPE>=7)x]<KIV_NOW_CARTNUMBER>") : QString();
  item->scheduledLength = n % 5 == 0 ? 1e20f : (n % 5 == 1 ? 2.5f : 180.25f + float(n));
  item->estimatedLength = -0.4f;
  item->itemNumber = -n;
  item->scheduledCharacteristic[2] = qint16(n);
  item->estimatedStartDateTime = QDateTime(QDate(2024, 3, 1), QTime(10, n % 60, 5), Qt::UTC);
  item->cartNumber = QStringLiteral("C&%1").arg(n);
  if (withCart) {
    auto cart = PlayoutCart::create();
    cart->number = item->cartNumber;
    cart->introEnd = 12.5f;
    cart->hookStart = 3.25f;
    cart->hookEnd = 2.0f;
    cart->customField[1] = QStringLiteral("custom <%1>").arg(n);
    if (n % 2) cart->pictureFileNames = {QStringLiteral("C:\\Pics\\P&%1.jpg").arg(n), QStringLiteral("/x/two.png")};
    if (n % 3) cart->audioFormat = PlayoutAudioFormat{QStringLiteral("MPEG & co")};
    item->cart = cart;
  }
  return item;
}

struct World {
  QTemporaryDir root;
  PlayoutGeneralInterface* general = nullptr;
  cKIVService full;    // every slot filled
  cKIVService sparse;  // empty slots, no coming-soon item yet
  std::vector<QString> vocabulary;
  QString alphabet;
};

World& world() {
  static int argc = 1;
  static char arg0[] = "fuzz_render_differential";
  static char* argv[] = {arg0, nullptr};
  static World* w = [] {
    auto* w = new World;
    qputenv("KESTRUNE_ROOT", QFile::encodeName(w->root.path()));
    new QCoreApplication(argc, argv);
    Clock::setFixed(QDateTime(QDate(2024, 3, 4), QTime(21, 5, 7)));
    w->general = new PlayoutGeneralInterface;
    PlayoutGeneralInterface::setCurrent(w->general);
    const QString folder = w->general->fileLocation(PlayoutGeneralInterface::kTemplateFolder);
    QDir().mkpath(folder);
    const std::pair<const char*, const char*> files[] = {
        {"Footer", "Now: <KIV_NOW_ITEMTITLE> [(<KIV_NOW_ITEMTYPE>=Song)song]<Footer>"},
        {"Self", "<Self>"},
        {"Empty", ""},
        {"Mixed.TXT", "<KIV_SIMPLETEXT>|<KIV_SPECIAL_SERVICENAME^>|<KIV_NEXT2_PICTUREFILENAME>"}};
    for (const auto& [name, content] : files) {
      QFile f(folder + QLatin1Char('/') + QString::fromLatin1(name));
      if (f.open(QIODevice::WriteOnly)) f.write(content);
    }
    for (cKIVService* s : {&w->full, &w->sparse}) {
      s->ServiceName = QStringLiteral("Kestrune & <FM>");
      s->NoPictureFileName = QStringLiteral("no & picture.jpg");
      s->PresenterFullName = QStringLiteral("  Ann ß  ");
      s->ShowTitle = QStringLiteral("\tLate <show>\r\n");
    }
    const qint32 types[] = {0, 2, 3, 4, 7, 9, 41, 42, 12};
    for (int n = 1; n <= cKIVService::kItemSlots; ++n) {
      w->full.setNextItem(n, makeItem(n, types[n % 9], n % 4 != 0));
      w->full.setPreviousItem(n, makeItem(100 + n, types[(n + 4) % 9], true));
      if (n % 3 == 0)
        w->sparse.setNextItem(n, makeItem(n, types[n % 9], false));
      else
        w->sparse.setNextItem(n, nullptr);
    }
    w->full.SetCurrentItem(makeItem(0, 7, true));
    w->full.setComingSoonItem(makeItem(999, 4, true));
    w->sparse.SetCurrentItem(makeItem(7, 42, false));

    // clang-format off
    const char* words[] = {
        "<KIV_", "<KIV", "KIV_", "[(<KIV_", "[(<KIV", "[", "]", "[[", "(", ")", "<", ">", "=", "!=", "_", "/", "\\", "^",
        "NOW", "NEXT", "NEXT2", "NEXT50", "NEXT51", "NEXT 3", "NEXT-1", "NEXT2.5", "NEXT99999999999999999999", "PREV",
        "PREV3", "PREVIOUS", "PREVIOUS2", "COMING", "SPECIAL", "SIMPLETEXT", "SIM", "CART_", "CART", "CARTNUMBER",
        "PICTUREFILENAME", "DURATIONSECS", "ESTIMATEDSTARTDATETIMEUTC", "ESTIMATEDENDDATETIMEUTC", "XML", "Xml",
        "ITEMTYPE", "ItemType", "SONG", "song", "AD", "NEWS", "7", "42", "0", "1", "2", "Foo", "SERVICENAME",
        "PRESENTERFULLNAME", "SHOWTITLE", "NOWHOUR24", "GMT_HH:NN", "Today", "CURRENTDATETIME", "_1", "_2", "_A", "_0",
        "_1_2_3_4_5", "STRING", "MS", "INTROSTART", "HOOKLENGTH", "####", "<Footer>", "<self>", "<Empty>",
        "<Mixed.txt>", "<../x>", "<>", " ", "\t", "\r\n"};
    // clang-format on
    for (const char* word : words) w->vocabulary.push_back(QString::fromUtf8(word));
    for (const FieldGroup& g : fieldCatalogue())
      for (const QString& f : g.fields) w->vocabulary.push_back(f.toUpper());
    w->alphabet = QString::fromUtf8("aZ9 <>[]()=!_/\\^&\"'#.:-ßıİǅ\t\n");
    return w;
  }();
  return *w;
}

// Words of the template language, or raw UTF-8. Byte 0xFF ends the own template and starts the
// template.
void decode(const uint8_t* data, size_t size, bool raw, QString* own, QString* text) {
  const World& w = world();
  QString* to = own;
  std::vector<char> bytes;
  auto flush = [&] {
    *to += QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    bytes.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b == 0xFF && to == own) {
      flush();
      to = text;
    } else if (raw) {
      bytes.push_back(char(b));
    } else if (b < w.vocabulary.size()) {
      *to += w.vocabulary[b];
    } else {
      *to += w.alphabet[(b - qsizetype(w.vocabulary.size())) % w.alphabet.size()];
    }
  }
  flush();
  if (to == own) std::swap(*own, *text);  // no separator: all of it is the template
}

[[noreturn]] void mismatch(const char* what, const QString& input, const QString& compiled, const QString& plain) {
  std::fprintf(stderr, "%s differ\ninput:    %s\ncompiled: %s\nplain:    %s\n", what, qPrintable(input),
               qPrintable(compiled), qPrintable(plain));
  std::abort();
}

// The compiled rendering of `text` against the plain one; `plain` may be given when known.
void compareRendering(cKIVService& s, const QString& text, const QString& own, int mode, const QString* plain = nullptr,
                      const QStringList* plainFiles = nullptr) {
  const PlayoutItemPtr coming = &s == &world().sparse ? nullptr : s.ComingSoonItem();
  QString plainText;
  QStringList compiledFiles, plainList;
  if (!plain) {
    s.setComingSoonItem(coming);
    plainText = reference::renderFormatText(text, s, own, plainList, mode);
    plain = &plainText;
    plainFiles = &plainList;
  }
  s.setComingSoonItem(coming);
  const QString compiled = RenderFormatText(text, s, own, compiledFiles, mode);
  if (compiled != *plain) mismatch("renderings", text, compiled, *plain);
  if (compiledFiles != *plainFiles) mismatch("picture lists", text, compiledFiles.join('|'), plainFiles->join('|'));
  s.setComingSoonItem(coming);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  World& w = world();
  const int modes[] = {rendermode::Plain, rendermode::Url, rendermode::Xml, 7};
  const int mode = modes[data[0] % 4];
  const uint8_t flags = data[1];
  cKIVService& s = flags & 2 ? w.sparse : w.full;
  QString own, text;
  decode(data + 2, size - 2, flags & 1, &own, &text);

  QStringList plainFiles;
  const PlayoutItemPtr coming = &s == &w.sparse ? nullptr : s.ComingSoonItem();
  const QString plain = reference::renderFormatText(text, s, own, plainFiles, mode);
  s.setComingSoonItem(coming);
  compareRendering(s, text, own, mode, &plain, &plainFiles);
  compareRendering(s, text, own, mode, &plain, &plainFiles);  // now from the cache

  // The caller's own text changed in place after it was cached.
  QString changed = text;
  RenderFormatText(changed, s, own, mode);
  if (!changed.isEmpty()) {
    changed[changed.size() / 2] = flags & 4 ? QLatin1Char('>') : QLatin1Char(']');
    compareRendering(s, changed, own, mode);
  }

  // A caller's raw buffer changed under the same QString.
  std::vector<QChar> buffer(text.constData(), text.constData() + text.size());
  const QString raw = QString::fromRawData(buffer.data(), qsizetype(buffer.size()));
  compareRendering(s, raw, own, mode, &plain, &plainFiles);
  if (!buffer.empty()) {
    buffer[buffer.size() / 2] = flags & 4 ? QLatin1Char('<') : QLatin1Char('[');
    compareRendering(s, raw, own, mode);
  }

  // One tag, as GetTagValue reads it.
  QStringList compiledTagFiles, plainTagFiles;
  const bool collect = flags & 8;
  const QString compiledTag = GetTagValue(text, s, own, collect, compiledTagFiles, mode);
  const QString plainTag = reference::getTagValue(text, s, own, collect, plainTagFiles, mode);
  if (compiledTag != plainTag || compiledTagFiles != plainTagFiles) mismatch("tag values", text, compiledTag, plainTag);

  if (flags & 16) {
    const QString compiledPost = ExpandTemplateFiles(text, s);
    const QString plainPost = reference::expandTemplateFiles(text, s);
    if (compiledPost != plainPost) mismatch("template file expansions", text, compiledPost, plainPost);
  }
  return 0;
}
