// Cart numbers as users type them and the cart archives that go into support files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Paths.h"
#include "playout/CartStore.h"
#include "support/TestSupport.h"
#include "support/ZipListing.h"

namespace kestrune {
namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison says
// something only when one side is known to hold data, as the 50000 byte audio below does.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first, because QFile creates a file but not the folders above it. A
// failed ASSERT_TRUE leaves just this helper, so the calling test runs on with the failure
// recorded.
void write(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

TEST(CartExport, CartNumbersAreOneToTenLettersOrDigits) {
  // The mask without its outer blanks has to be as long as the longest valid number: below,
  // "abcDEF7890" with ten characters passes and "12345678901" with eleven fails.
  EXPECT_EQ(CartStore::CartNumberMask(0).trimmed().size(), 10);
  for (const char* good : {"1", "0123", "S1234", "abcDEF7890"})
    EXPECT_TRUE(CartStore::IsValidCartNumber(QLatin1String(good))) << good;
  // A "-" would cut the support window's "number-title" entry; blanks and the rest are no numbers.
  for (const char* bad : {"", " 12", "12 ", "12-3", "12345678901", "1.5", "é1"})
    EXPECT_FALSE(CartStore::IsValidCartNumber(QString::fromUtf8(bad))) << bad;
}

TEST(CartExport, ArchiveHoldsAudioPicturesAndDetailsAndNothingElseIsWritten) {
  test::ScopedMachineRoot root;
  const QString audioFolder = joinPath(root.path(), QStringLiteral("Playout/Audio"));
  const QString audio = joinPath(audioFolder, QStringLiteral("song.mp3"));
  const QString picture = joinPath(audioFolder, QStringLiteral("cover.jpg"));
  write(audio, QByteArray(50000, 'a'));
  write(picture, "jpeg");
  // Lies beside song.mp3 under the same base name, so an export that built its archive next to the
  // audio would overwrite it.
  write(joinPath(audioFolder, QStringLiteral("song.zip")), "older archive, not ours");
  // Sorted by name so that it can be compared with the listing after the export, which shows files
  // added or removed. Changed content would not show here, so song.zip is read again at the end.
  const QStringList before = QDir(audioFolder).entryList(QDir::Files, QDir::Name);

  CartStore store;
  PlayoutCart cart;
  cart.number = QStringLiteral("123");
  cart.itemTitle = QStringLiteral("Song");
  cart.totalLength = 180;
  cart.audioFileName = audio;
  // The second picture does not exist. It has to be left out of the archive without making the
  // export fail.
  cart.pictureFileNames = {picture, joinPath(audioFolder, QStringLiteral("missing.jpg"))};
  ASSERT_TRUE(store.store(cart));
  EXPECT_EQ(store.CartFileName(QStringLiteral("123")), audio);
  EXPECT_EQ(store.CartFileName(QStringLiteral("999")), QString());

  const QString archive = joinPath(root.path(), QStringLiteral("out/123.zip"));
  QDir().mkpath(QFileInfo(archive).absolutePath());
  int status = -1;
  ASSERT_TRUE(store.ExportCart(nullptr, QStringLiteral("123"), archive, &status));
  EXPECT_EQ(status, CartStore::kFound);
  // The comparison depends on order: the audio comes first, then the pictures in their own folder,
  // then the details.
  EXPECT_EQ(test::zipEntries(archive), (QStringList{QStringLiteral("song.mp3"), QStringLiteral("Pictures/cover.jpg"),
                                                    QStringLiteral("Cart.xml")}));
  EXPECT_EQ(test::zipEntry(archive, QStringLiteral("song.mp3")), readAll(audio));
  EXPECT_TRUE(test::zipEntry(archive, QStringLiteral("Cart.xml")).contains("Song"));
  EXPECT_EQ(QDir(audioFolder).entryList(QDir::Files, QDir::Name), before);
  EXPECT_EQ(readAll(joinPath(audioFolder, QStringLiteral("song.zip"))), QByteArray("older archive, not ours"));
  // Shows that no temporary file stays behind beside the finished archive.
  EXPECT_EQ(QDir(QFileInfo(archive).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("123.zip")});
}

TEST(CartExport, RefusedWithoutCartOrReadableAudio) {
  test::ScopedMachineRoot root;
  CartStore store;
  PlayoutCart silent;
  silent.number = QStringLiteral("7");
  // Nothing writes this file, so cart 7 is in the store but its audio is not on the disk. Number 8
  // is not stored at all, which has to give a different status.
  silent.audioFileName = joinPath(root.path(), QStringLiteral("Playout/Audio/gone.mp3"));
  ASSERT_TRUE(store.store(silent));
  const QString archive = joinPath(root.path(), QStringLiteral("x.zip"));
  struct Case {
    const char* number;
    int status;
  };
  for (const Case& c : {Case{"7", CartStore::kNoAudio}, Case{"8", CartStore::kNotFound}}) {
    int status = -1;
    EXPECT_FALSE(store.ExportCart(nullptr, QLatin1String(c.number), archive, &status)) << c.number;
    EXPECT_EQ(status, c.status) << c.number;
    // Both cases use the same target path, so a file left by the first would also fail the second.
    EXPECT_FALSE(QFileInfo::exists(archive)) << c.number;
  }
}

}  // namespace
}  // namespace kestrune
