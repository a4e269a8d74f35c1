// The File/FTP output's update cycle with local destinations.
#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <set>
#include <thread>

#include "common/ProgramSwitches.h"
#include "outputs/file/FileOutputFixture.h"
#include "outputs/file/GetFileParametersModel.h"
#include "platform/CodePage.h"
#include "support/Patience.h"
#include "support/WriteBack.h"
#include "templates/TemplateFileCache.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Every sync of a file to disk that this test program asks for (the calls of the libraries
// included), counted on their way to the system.
std::atomic<int> g_syncs{0};

template <typename Call>
Call systemCall(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  ++g_syncs;
  static const auto call = systemCall<int (*)(int)>("fsync");
  return call(fd);
}

extern "C" int fdatasync(int fd) {
  ++g_syncs;
  static const auto call = systemCall<int (*)(int)>("fdatasync");
  return call(fd);
}

namespace {

const QByteArray kPage = "<html>\r\n<body><KIV_NOW_ITEMTITLE>|<KIV_SIMPLETEXT></body>\r\n</html>\r\n";

class LocalFileOutput : public FileOutputFixture {
 protected:
  LocalFileOutput() : previousTemp_(qgetenv("TMPDIR")) {
    // The output's local temporary files go to a folder of the test's own.
    qputenv("TMPDIR", folder(QStringLiteral("tmp")).toLocal8Bit());
    web = folder(QStringLiteral("web"));
  }
  ~LocalFileOutput() override {
    qputenv("TMPDIR", previousTemp_);
    setPreserveTempFiles(false);
  }
  QStringList filesIn(const QString& path) const { return QDir(path).entryList(QDir::Files, QDir::Name); }

  QString web;
  cFileOutput output;

 private:
  QByteArray previousTemp_;
};

TEST_F(LocalFileOutput, PagesArriveRenderedWithTheHeaderBlockAndNothingIsLeftBehind) {
  auto page = entry(source(QStringLiteral("now.html"), kPage), web + QStringLiteral("\\now.html"));
  page->RefreshTagSeconds = 30;
  page->SimpleTextFormat = QStringLiteral("simple <KIV_NOW_ITEMTITLE>");
  auto text =
      entry(source(QStringLiteral("now.txt"), "<KIV_NOW_ITEMTITLE> <html>\n"), web + QStringLiteral("/now.txt"));
  text->AddNoCache = false;
  output.AddUpdateFile(page);
  output.AddUpdateFile(text);
  writeFile(web + QStringLiteral("/now.html"), "the old page");
  play(itemtype::kSong, QStringLiteral("Night Bus"));

  EXPECT_TRUE(update(output));
  EXPECT_EQ(output.Status(), outputstatus::OK);
  EXPECT_EQ(statusText(output), QStringLiteral("OK"));

  const QString html = QString::fromLatin1(readFile(web + QStringLiteral("/now.html")));
  const QStringList lines = html.split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 9) << html.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("<html>"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("<!-- KIV last updated this file...")));
  EXPECT_TRUE(lines[2].contains(QStringLiteral("(KIV)")) && lines[2].contains(QStringLiteral("RE-GENERATOR")));
  EXPECT_EQ(lines[3], QStringLiteral("<meta HTTP-EQUIV=\"REFRESH\" CONTENT=\"30\">"));
  EXPECT_TRUE(lines[4].contains(QStringLiteral("no-cache")));
  EXPECT_TRUE(lines[5].contains(QStringLiteral("Expires")));
  EXPECT_EQ(lines[6], QStringLiteral("<!-- End of KIV modifications -->"));
  EXPECT_TRUE(html.contains(QStringLiteral("<body>Night Bus|simple Night Bus</body>")));
  // Without the header options a page is rendered only.
  EXPECT_EQ(readFile(web + QStringLiteral("/now.txt")), "Night Bus <html>\n");

  // Neither the temporary names at the destination nor the local temporary files remain.
  EXPECT_EQ(filesIn(web), QStringList({QStringLiteral("now.html"), QStringLiteral("now.txt")}));
  EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("tmp"))).isEmpty());
  EXPECT_TRUE(page->TempFilename.isEmpty());
  EXPECT_EQ(page->FinalDestinationFileName, web + QStringLiteral("\\now.html"));
}

// A page is made again for every item: it is published by a rename, never synced to disk, so
// that an update does not wait for the disk page by page.
TEST_F(LocalFileOutput, PagesArePublishedWithoutSyncingTheDisk) {
  for (int i = 0; i < 3; ++i)
    output.AddUpdateFile(
        entry(source(QStringLiteral("s%1.html").arg(i), kPage), web + QStringLiteral("/s%1.html").arg(i)));
  play(itemtype::kSong, QStringLiteral("first"));
  ASSERT_TRUE(update(output));
  play(itemtype::kSong, QStringLiteral("second"));
  const int before = g_syncs;
  EXPECT_TRUE(update(output));
  EXPECT_EQ(g_syncs - before, 0);
  EXPECT_TRUE(readFile(web + QStringLiteral("/s2.html")).contains("<body>second|"));
}

// Where a file renamed onto another is written to disk at once (ext4, btrfs: a millisecond and
// more for each page of each item), a page takes the old one's place without that write: right
// after the update the new page's data still waits for the system's write-back.
TEST_F(LocalFileOutput, APageTakesTheOldOnesPlaceWithoutAWriteToDisk) {
  if (const long type = fileSystemOf(web); type != kExt4 && type != kBtrfs)
    GTEST_SKIP() << "the test's folder is on neither ext4 nor btrfs";
  output.AddUpdateFile(entry(source(QStringLiteral("now.html"), "<KIV_NOW_ITEMTITLE>\n" + QByteArray(20000, 'x')),
                             web + QStringLiteral("/now.html")));
  const QString page = web + QStringLiteral("/now.html");
  play(itemtype::kSong, QStringLiteral("first"));
  ASSERT_TRUE(update(output));
  // The system's own write-back may come at any moment on a busy machine; a publish that writes
  // the page itself does so every time, so a few updates tell the two apart.
  int keptWaiting = 0, told = 0;
  for (int i = 0; i < 5 && keptWaiting == 0; ++i) {
    play(itemtype::kSong, QStringLiteral("title %1").arg(i));
    ASSERT_TRUE(update(output));
    const std::optional<bool> waits = waitsForWriteBack(page);
    if (!waits) continue;
    ++told;
    if (*waits) ++keptWaiting;
    EXPECT_TRUE(readFile(page).startsWith(QStringLiteral("title %1\n").arg(i).toLatin1()));
  }
  if (told == 0) GTEST_SKIP() << "the file system does not tell where a file's data is";
  EXPECT_GT(keptWaiting, 0) << "each of " << told << " updates wrote the page to disk";
}

TEST_F(LocalFileOutput, PreservedTemporaryFilesStayInTheTemporaryFolder) {
  setPreserveTempFiles(true);
  output.AddUpdateFile(entry(source(QStringLiteral("a.html"), kPage), web + QStringLiteral("/a.html")));
  output.AddUpdateFile(entry(source(QStringLiteral("b.html"), kPage), web + QStringLiteral("/b.html")));
  play(itemtype::kSong, QStringLiteral("Kept"));
  EXPECT_TRUE(update(output));
  const QStringList kept = filesIn(dir.filePath(QStringLiteral("tmp")));
  ASSERT_EQ(kept.size(), 2);
  for (const QString& name : kept) {
    EXPECT_TRUE(name.endsWith(QStringLiteral(".TMP")));
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("tmp/") + name)).contains("<body>Kept|"));
  }
}

// Values are XML-escaped when the page declares itself XML within its first 1023 characters.
TEST_F(LocalFileOutput, XmlPagesGetEscapedValues) {
  struct Case {
    int at;  // 0-based position of the declaration
    const char* expected;
  } cases[] = {{0, "A &amp; B"}, {1022, "A &amp; B"}, {1023, "A & B"}};
  play(itemtype::kSong, QStringLiteral("A & B"));
  for (const Case& c : cases) {
    cFileOutput o;
    const QByteArray page = QByteArray(c.at, ' ') + "<?XML version=\"1.0\"?><t><KIV_NOW_ITEMTITLE></t>";
    auto e = entry(source(QStringLiteral("x.xml"), page), web + QStringLiteral("/x.xml"));
    e->AddNoCache = false;
    o.AddUpdateFile(e);
    EXPECT_TRUE(update(o));
    EXPECT_TRUE(readFile(web + QStringLiteral("/x.xml")).endsWith(QByteArray("<t>") + c.expected + "</t>")) << c.at;
  }
}

// The bytes this process has read so far (files and other descriptors).
qint64 bytesRead() {
  for (const QByteArray& line : readFile(QStringLiteral("/proc/self/io")).split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

// Pages are made from the same templates at every item: a template left alone is read once, not
// at every update.
TEST_F(LocalFileOutput, ATemplateLeftAloneIsReadOnceForAllItsUpdates) {
  ASSERT_GE(bytesRead(), 0) << "no /proc/self/io";
  // A large template that makes a small page: its reading shows among the page's own bytes.
  const QByteArray filler(256 * 1024, 'x');
  const QString path =
      source(QStringLiteral("big.html"), "<KIV_NOW_ITEMTITLE>[(<KIV_NOW_ITEMTITLE>=never)" + filler + "]\n");
  auto e = entry(path, web + QStringLiteral("/big.html"));
  e->AddNoCache = false;
  output.AddUpdateFile(e);
  const auto unchangedFor = [&] {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return qint64(-1);
    const qint64 changed = std::max(qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec,
                                    qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);
    return QDateTime::currentMSecsSinceEpoch() * 1'000'000 - changed;
  };
  ASSERT_TRUE(eventually("the template to be left alone long enough to be taken as it stands",
                         [&] { return unchangedFor() > TemplateFileCache::kSettledNs + 100'000'000; }));
  for (int i = 0; i < 4; ++i) {
    play(itemtype::kSong, QStringLiteral("title %1").arg(i));
    const qint64 before = bytesRead();
    ASSERT_TRUE(update(output));
    const qint64 read = bytesRead() - before;
    EXPECT_EQ(readFile(web + QStringLiteral("/big.html")), QStringLiteral("title %1\n").arg(i).toLatin1());
    if (i == 0) {
      EXPECT_GE(read, filler.size()) << "the first update reads the template";
    } else {
      EXPECT_LT(read, filler.size()) << "update " << i + 1 << " read the template again";
    }
  }
}

// The shipped example page, set up as its README says with the update-file dialog's defaults (the
// no-cache lines on), arrives as well-formed XML with its values escaped, accented letters
// included, in the code pages a station uses most.
TEST_F(LocalFileOutput, TheExamplePageWithTheDialogsDefaultsIsWellFormedXml) {
  const QString title = QStringLiteral("Caf\u00e9 del Mar & Mot\u00f6rhead <live>");
  for (int codePage : {1252, 65001}) {
    SCOPED_TRACE(codePage);
    codepage::setCurrent(codePage);
    GetFileParametersModel dialog;
    dialog.load(cFileParameters());
    ASSERT_TRUE(dialog.addNoCache);
    dialog.sourceChosen(QStringLiteral(KESTRUNE_SOURCE_DIR "/docs/examples/now-playing.xhtml"));
    dialog.destination = web + QStringLiteral("/now-playing.xhtml");
    ASSERT_FALSE(dialog.problem().has_value());
    cFileOutput o;
    o.AddUpdateFile(dialog.build());
    play(itemtype::kSong, title);
    ASSERT_TRUE(update(o));

    const QByteArray page = readFile(web + QStringLiteral("/now-playing.xhtml"));
    EXPECT_TRUE(page.contains("<meta http-equiv=\"pragma\" content=\"no-cache\" />\r\n")) << page.toStdString();
    QXmlStreamReader xml(page);
    int metas = 0;
    QString now;
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement) {
        if (xml.name().compare(QLatin1String("meta")) == 0) ++metas;
        if (xml.attributes().value(QLatin1String("class")) == QLatin1String("now")) now = xml.readElementText();
      }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber() << "\n"
                                 << page.toStdString();
    EXPECT_EQ(metas, 5) << "the page's own two and the generator and the two no-cache lines";
    EXPECT_EQ(now, title);
  }
  codepage::setCurrent(1252);
}

// An XML page is read and written as the encoding its declaration names: UTF-8 (named, or no name
// at all) whatever the code page; a template still kept in the code page is read so and written
// as UTF-8; a page that names another encoding stays in the code page, as every other page.
TEST_F(LocalFileOutput, XmlPagesAreWrittenInTheEncodingTheyDeclare) {
  const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  struct Case {
    const char* name;
    QByteArray templateBytes, written;  // written: what the output makes of "<t>...</t>"
  } cases[] = {
      {"UTF-8 named",
       utf8 + "<t>Fa\xc3\xa7"
              "ade <KIV_NOW_ITEMTITLE></t>",
       utf8 + "<t>Fa\xc3\xa7"
              "ade Caf\xc3\xa9 &amp; Mot\xc3\xb6rhead</t>"},
      {"no encoding named", "<?xml version='1.0'?><t><KIV_NOW_ITEMTITLE></t>",
       "<?xml version='1.0'?><t>Caf\xc3\xa9 &amp; Mot\xc3\xb6rhead</t>"},
      {"a UTF-8 template kept in the code page",
       utf8 + "<t>Fa\xe7"
              "ade <KIV_NOW_ITEMTITLE></t>",
       utf8 + "<t>Fa\xc3\xa7"
              "ade Caf\xc3\xa9 &amp; Mot\xc3\xb6rhead</t>"},
      {"windows-1252 named",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><t>Fa\xe7"
       "ade <KIV_NOW_ITEMTITLE></t>",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><t>Fa\xe7"
       "ade Caf\xe9 &amp; Mot\xf6rhead</t>"},
      {"not XML",
       "<t>Fa\xe7"
       "ade <KIV_NOW_ITEMTITLE></t>",
       "<t>Fa\xe7"
       "ade Caf\xe9 & Mot\xf6rhead</t>"},
  };
  codepage::setCurrent(1252);
  play(itemtype::kSong, QStringLiteral("Caf\u00e9 & Mot\u00f6rhead"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cFileOutput o;
    auto e = entry(source(QStringLiteral("x.xml"), c.templateBytes), web + QStringLiteral("/x.xml"));
    e->AddNoCache = false;
    o.AddUpdateFile(e);
    ASSERT_TRUE(update(o));
    EXPECT_EQ(readFile(web + QStringLiteral("/x.xml")), c.written);
  }
}

TEST_F(LocalFileOutput, ItemTypeRulesDecideWhichFilesAreMade) {
  using namespace updaterule;
  struct Case {
    qint32 itemType;
    bool useRules;
    qint32 flags;
    qint32 usingItem;
    bool made;
  } cases[] = {
      {itemtype::kSong, false, 0, rulesitem::Current, true},
      {itemtype::kSong, true, Song, rulesitem::Current, true},
      {itemtype::kSong, true, Advert | Cart | Jingle | Voice | Unknown | News, rulesitem::Current, false},
      {itemtype::kAdvert, true, Advert, rulesitem::Current, true},
      {itemtype::kLegacyAdvert, true, Advert, rulesitem::Current, true},
      {itemtype::kCart, true, Cart, rulesitem::Current, true},
      {itemtype::kLegacyCart, true, Song, rulesitem::Current, false},
      {itemtype::kJingle, true, Jingle, rulesitem::Current, true},
      {itemtype::kLegacyJingle, true, Jingle, rulesitem::Current, true},
      {itemtype::kVoice, true, Voice, rulesitem::Current, true},
      {itemtype::kVoice, true, Unknown, rulesitem::Current, false},
      {itemtype::kNewsStory, true, News, rulesitem::Current, true},
      {itemtype::kNewsAudio, true, News, rulesitem::Current, true},
      {77, true, Unknown, rulesitem::Current, true},
      {77, true, Song, rulesitem::Current, false},
      // An empty item only with no bit set, and never once a bit is set.
      {itemtype::kEmpty, true, 0, rulesitem::Current, true},
      {itemtype::kEmpty, true, Unknown, rulesitem::Current, false},
      {itemtype::kSong, true, 0, rulesitem::Current, false},
      // The rules look at the chosen item only; a choice outside 0 to 3 makes the file always.
      {itemtype::kSong, true, Song, rulesitem::FirstNext, true},
      {itemtype::kSong, true, Song, rulesitem::FirstPrevious, true},
      {itemtype::kSong, true, Song, rulesitem::ComingSoon, true},
      {itemtype::kEmpty, true, Song, 4, true},
  };
  const QString src = source(QStringLiteral("r.html"), "<KIV_NOW_ITEMTITLE>");
  for (const Case& c : cases) {
    cKIVService s;
    const auto item = makeItem(c.itemType, QStringLiteral("x"));
    const auto song = makeItem(itemtype::kSong, QStringLiteral("song"));
    const auto advert = makeItem(itemtype::kAdvert, QStringLiteral("advert"));
    // Only the chosen slot holds the case's item; the others hold items of another type.
    s.SetCurrentItem(c.usingItem == rulesitem::Current ? item : advert);
    s.setNextItem(1, c.usingItem == rulesitem::FirstNext ? item : advert);
    s.setNextItem(2, song);
    s.setPreviousItem(1, c.usingItem == rulesitem::FirstPrevious ? item : advert);
    s.setComingSoonItem(c.usingItem == rulesitem::ComingSoon ? item : advert);
    cFileOutput o;
    auto e = entry(src, web + QStringLiteral("/r.html"));
    e->UseUpdateRules = c.useRules;
    e->UpdateRulesFlags = c.flags;
    e->UpdateRulesUsingItem = c.usingItem;
    o.AddUpdateFile(e);
    o.PrepareOutput(&s, 1);
    EXPECT_TRUE(o.UpdateOutput(&s, 1));
    o.FinishOutput(&s, 1);
    EXPECT_EQ(e->UpdateMe, c.made) << "type " << c.itemType << " flags " << c.flags << " item " << c.usingItem;
    EXPECT_EQ(o.Status(), outputstatus::OK);
  }
}

// The service's update number goes into the names; only updates with new information or forced
// ones advance it.
TEST_F(LocalFileOutput, MultipleVersionsGetNumberedNames) {
  service.NumberUpdatesOnServer = 2;
  auto output = std::make_shared<cFileOutput>();
  for (const QString& name : {QStringLiteral("now.html"), QStringLiteral("now")}) {
    auto e = entry(source(name, "<KIV_NOW_ITEMTITLE>"), web + QLatin1Char('/') + name);
    e->UseMultipleVersions = true;
    output->AddUpdateFile(e);
  }
  service.AddFileFTPOutput(output);
  const QString titles[] = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
  for (const QString& t : titles) {
    play(itemtype::kSong, t);
    service.UpdateOutputs(t == titles[1] ? updatemode::Forced : updatemode::NewInformation);
  }
  EXPECT_EQ(filesIn(web), QStringList({QStringLiteral("now1"), QStringLiteral("now1.html"), QStringLiteral("now2"),
                                       QStringLiteral("now2.html")}));
  EXPECT_EQ(readFile(web + QStringLiteral("/now1.html")), "three");
  EXPECT_EQ(readFile(web + QStringLiteral("/now2")), "two");
  EXPECT_EQ(output->UpdateFile(2)->FinalDestinationFileName, web + QStringLiteral("/now1"));
}

// A reader polling the page while it is replaced again and again only ever finds a whole page.
TEST_F(LocalFileOutput, ReadersOnlyEverSeeAWholeOldOrNewPage) {
  QByteArray body;
  for (int i = 0; i < 200; ++i) body += "line of the page that makes it long enough to be caught half-written\n";
  output.AddUpdateFile(entry(source(QStringLiteral("now.html"), "<KIV_NOW_ITEMTITLE>\n" + body + "END\n"),
                             web + QStringLiteral("/now.html")));
  play(itemtype::kSong, QStringLiteral("first"));
  ASSERT_TRUE(update(output));

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, broken{0};
  const std::string path = (web + QStringLiteral("/now.html")).toStdString();
  std::thread reader([&] {
    while (!stop) {
      QFile f(QString::fromStdString(path));
      if (!f.open(QIODevice::ReadOnly)) {
        ++broken;  // missing
        continue;
      }
      const QByteArray got = f.readAll();
      if (!got.endsWith(body + "END\n")) ++broken;
      ++reads;
    }
  });
  for (int i = 0; i < 200; ++i) {
    play(itemtype::kSong, QStringLiteral("title %1").arg(i));
    const int before = reads.load();
    EXPECT_TRUE(update(output));
    // The reader looks again between two replacements, however the machine shares its time.
    const auto looked = eventually("the reader to look at the page", [&] { return reads.load() > before; });
    EXPECT_TRUE(looked);
    if (!looked) break;
  }
  stop = true;
  reader.join();
  EXPECT_EQ(broken.load(), 0);
  EXPECT_TRUE(readFile(web + QStringLiteral("/now.html")).startsWith("title 199\n"));
}

TEST_F(LocalFileOutput, PicturesAreCopiedOnceAndDeletedWhenNoPageNamesThemAnyMore) {
  const QString pics = folder(QStringLiteral("pics"));
  const QString a = pics + QStringLiteral("/a.jpg"), b = pics + QStringLiteral("\\b.jpg");
  writeFile(a, "picture a");
  writeFile(pics + QStringLiteral("/b.jpg"), "picture b");
  auto page = entry(source(QStringLiteral("now.html"), "<img src=\"<KIV_NOW_PICTUREFILENAME>\">"),
                    web + QStringLiteral("/now.html"));
  page->UseUpdateRules = true;
  page->UpdateRulesFlags = updaterule::Song;
  output.AddUpdateFile(page);
  ASSERT_TRUE(output.CopyAdditionalFiles);  // a new output copies pictures

  play(itemtype::kSong, QStringLiteral("with a"), a);
  EXPECT_TRUE(update(output));
  EXPECT_EQ(readFile(web + QStringLiteral("/a.jpg")), "picture a");
  EXPECT_EQ(readFile(web + QStringLiteral("/now.html")), "<img src=\"a.jpg\">");

  // Already there: not sent again, unless every picture is always to be sent.
  writeFile(web + QStringLiteral("/a.jpg"), "changed at the destination");
  EXPECT_TRUE(update(output));
  EXPECT_EQ(readFile(web + QStringLiteral("/a.jpg")), "changed at the destination");
  output.AlwaysCopyFiles = true;
  EXPECT_TRUE(update(output));
  EXPECT_EQ(readFile(web + QStringLiteral("/a.jpg")), "picture a");

  // An update that publishes no page leaves the pictures the pages on show still name.
  play(itemtype::kAdvert, QStringLiteral("no page for adverts"));
  EXPECT_TRUE(update(output));
  EXPECT_TRUE(QFile::exists(web + QStringLiteral("/a.jpg")));
  EXPECT_EQ(output.NumberDeleteFiles(), 1);

  // The next published page names another picture: the old one goes.
  play(itemtype::kSong, QStringLiteral("with b"), b);
  EXPECT_TRUE(update(output));
  EXPECT_EQ(readFile(web + QStringLiteral("/b.jpg")), "picture b");
  EXPECT_EQ(filesIn(web), QStringList({QStringLiteral("b.jpg"), QStringLiteral("now.html")}));
  EXPECT_EQ(output.NumberDeleteFiles(), 0);

  // Without copying, no picture is sent.
  output.CopyAdditionalFiles = false;
  play(itemtype::kSong, QStringLiteral("with a again"), a);
  EXPECT_TRUE(update(output));
  EXPECT_FALSE(QFile::exists(web + QStringLiteral("/a.jpg")));
}

// A publish that fails leaves the page on show as it was, so the pictures it names stay too.
TEST_F(LocalFileOutput, FailedPublishKeepsThePicturesOfThePageOnShow) {
  const QString pics = folder(QStringLiteral("pics"));
  writeFile(pics + QStringLiteral("/a.jpg"), "picture a");
  writeFile(pics + QStringLiteral("/b.jpg"), "picture b");
  // Only a song makes a page; any other item renders it empty, which is never published.
  output.AddUpdateFile(
      entry(source(QStringLiteral("now.html"), "[(<KIV_NOW_ITEMTYPE>=Song)<img src=\"<KIV_NOW_PICTUREFILENAME>\">]"),
            web + QStringLiteral("/now.html")));
  play(itemtype::kSong, QStringLiteral("with a"), pics + QStringLiteral("/a.jpg"));
  ASSERT_TRUE(update(output));
  ASSERT_EQ(readFile(web + QStringLiteral("/now.html")), "<img src=\"a.jpg\">");

  play(itemtype::kAdvert, QStringLiteral("no page"), pics + QStringLiteral("/b.jpg"));
  EXPECT_FALSE(update(output));
  EXPECT_EQ(readFile(web + QStringLiteral("/now.html")), "<img src=\"a.jpg\">");
  EXPECT_EQ(readFile(web + QStringLiteral("/a.jpg")), "picture a");

  // Once a page without it is published, it goes.
  play(itemtype::kSong, QStringLiteral("with b"), pics + QStringLiteral("/b.jpg"));
  EXPECT_TRUE(update(output));
  EXPECT_EQ(filesIn(web), QStringList({QStringLiteral("b.jpg"), QStringLiteral("now.html")}));
}

TEST_F(LocalFileOutput, FailuresGiveTheirStatus) {
  play(itemtype::kSong, QStringLiteral("t"));
  const QString src = source(QStringLiteral("p.html"), "<KIV_NOW_ITEMTITLE>");

  // No update file.
  EXPECT_EQ(output.GetInformationString(), QStringLiteral("No files to update"));
  EXPECT_FALSE(update(output));
  EXPECT_EQ(statusText(output), QStringLiteral("Source File Prob."));
  qint32 colour = 0;
  output.GetStatusString(colour);
  EXPECT_EQ(colour, statuscolour::Red);

  // A destination folder that cannot be written (a path through a plain file fails for root too).
  writeFile(dir.filePath(QStringLiteral("plain")), "x");
  cFileOutput blocked;
  blocked.AddUpdateFile(entry(src, dir.filePath(QStringLiteral("plain/now.html"))));
  EXPECT_FALSE(update(blocked));
  EXPECT_EQ(blocked.Status(), filestatus::TransferFailed);
  EXPECT_TRUE(statusText(blocked).startsWith(QStringLiteral("Couldn't upload file to temp file : \n\n")));
  EXPECT_TRUE(statusText(blocked).endsWith(QLatin1Char(')'))) << statusText(blocked).toStdString();
  EXPECT_EQ(blocked.GetInformationString(), QStringLiteral("Update 1 file"));

  // An empty rendered page is never published.
  cFileOutput empty;
  auto e = entry(source(QStringLiteral("e.txt"), "<KIV_NOW_NOTES>"), web + QStringLiteral("/e.txt"));
  e->AddNoCache = false;
  empty.AddUpdateFile(e);
  EXPECT_FALSE(update(empty));
  EXPECT_TRUE(statusText(empty).startsWith(QStringLiteral("Couldn't rename temp file to final name - \n\n")));
  EXPECT_FALSE(QFile::exists(web + QStringLiteral("/e.txt")));
}

// A missing source is passed over once the output is running; a new output (status "Off") stops
// at it without sending anything.
TEST_F(LocalFileOutput, MissingSourcesAreSkipped) {
  play(itemtype::kSong, QStringLiteral("t"));
  const QString missing = dir.filePath(QStringLiteral("templates/missing.html"));
  auto first = entry(missing, web + QStringLiteral("/first.html"));
  auto second = entry(source(QStringLiteral("s.html"), "<KIV_NOW_ITEMTITLE>"), web + QStringLiteral("/second.html"));
  output.AddUpdateFile(first);
  output.AddUpdateFile(second);
  logging();
  EXPECT_FALSE(update(output));
  EXPECT_EQ(statusText(output), QStringLiteral("Off"));
  EXPECT_TRUE(filesIn(web).isEmpty());
  EXPECT_TRUE(
      debugLog().contains(QStringLiteral("Exit cFileOutput:iKIVOutput_UpdateOutput - Output Status is not OK:Off")));

  ASSERT_FALSE(output.ReadSettings(1, 1));  // nothing stored, but the output counts as running
  EXPECT_EQ(output.Status(), outputstatus::OK);
  // The first file had been made before its source went: it is not renamed again.
  first->UpdateMe = true;
  EXPECT_TRUE(update(output));
  EXPECT_FALSE(first->UpdateMe);
  EXPECT_EQ(filesIn(web), QStringList({QStringLiteral("second.html")}));
}

// A small tmpfs of its own below `path` (root only), taken away again with the object.
class ScratchDisk {
 public:
  explicit ScratchDisk(const QString& path) : path_(QFile::encodeName(path)) {
    mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", 0, "size=64k") == 0;
  }
  ~ScratchDisk() {
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool makeReadOnly() { return ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  // Takes every free block with one file.
  bool fill() {
    QFile filler(QFile::decodeName(path_) + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly)) return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    return true;
  }

 private:
  QByteArray path_;
  bool mounted_ = false;
};

// A destination disk that is full or read-only: the status and the debug line name the
// system's reason, and neither a temporary page nor anything else is left beside the old page.
TEST_F(LocalFileOutput, FullOrReadOnlyDiskKeepsTheReasonAndLeavesNothingBehind) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a scratch disk needs root";
  struct Case {
    const char* name;
    bool full;
    const char* reason;
  } cases[] = {{"full", true, "No space left on device"}, {"read-only", false, "Read-only file system"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString disk = folder(QStringLiteral("disk-") + QLatin1String(c.name));
    ScratchDisk scratch(disk);
    if (!scratch.mounted()) GTEST_SKIP() << "no tmpfs here: " << std::strerror(errno);
    cFileOutput o;
    o.AddUpdateFile(entry(source(QStringLiteral("d.html"), kPage), disk + QStringLiteral("/now.html")));
    play(itemtype::kSong, QStringLiteral("old"));
    ASSERT_TRUE(update(o));
    const QByteArray oldPage = readFile(disk + QStringLiteral("/now.html"));
    ASSERT_TRUE(c.full ? scratch.fill() : scratch.makeReadOnly());
    const QStringList before = filesIn(disk);

    logging();
    play(itemtype::kSong, QStringLiteral("new"));
    EXPECT_FALSE(update(o));
    EXPECT_EQ(o.Status(), filestatus::TransferFailed);
    EXPECT_TRUE(statusText(o).contains(QLatin1String(c.reason))) << statusText(o).toStdString();
    EXPECT_TRUE(debugLog().contains(QLatin1String(c.reason)));
    EXPECT_EQ(filesIn(disk), before);
    EXPECT_EQ(readFile(disk + QStringLiteral("/now.html")), oldPage);
    setDebugMode(0);
  }
}

}  // namespace
