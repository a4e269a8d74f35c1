/*
 * Checks how the SQLite cart store keeps, finds, replaces and removes carts, and how the playout
 * file locations come from the registry. Each test sets up a ScopedMachineRoot before anything
 * else, because the default database path and the default folders lie under that root. One
 * well-filled sample cart is stored and compared through most of the store tests. Two tests also
 * reach the database from outside the store under test: one through a second store on the same
 * file, the other by making a table with plain SQL before the store opens it.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "playout/CartStore.h"
#include "playout/PlayoutGeneralInterface.h"
#include "support/TestSupport.h"

namespace kestrune {
namespace {

// Picks values that a careless save would spoil: letters outside ASCII, a blank in a path, a line
// break in a note and an empty custom field between two filled ones, which shows that positions
// are kept. The times are whole quarters of a second, which a float holds exactly, so rounding
// cannot disturb a comparison.
PlayoutCart sampleCart() {
  PlayoutCart c;
  c.number = QStringLiteral("S1234");
  c.libraryReference = QStringLiteral("HD-77");
  c.itemType = 7;
  c.itemTitle = QStringLiteral("Night Bus Home");
  c.artistName = {QStringLiteral("The Quays"), QStringLiteral("Ana Ríos"), QString()};
  c.introStart = 0.5f;
  c.introEnd = 12.25f;
  c.extro = 200.5f;
  c.totalLength = 212.75f;
  c.loopPlayToEnd = true;
  c.customField = {QStringLiteral("c1"), QString(), QStringLiteral("c3")};
  c.lastModified = QDateTime(QDate(2026, 12, 1), QTime(8, 30, 0));
  c.killDate = QDate(2027, 1, 31);
  c.pictureFileNames = {QStringLiteral("/pics/a b.jpg"), QStringLiteral("/pics/c.png")};
  c.audioFormat = PlayoutAudioFormat{QStringLiteral("MP3 256k")};
  c.isrc = QStringLiteral("GB-XXX-26-00001");
  c.webNotes = QStringLiteral("line1\nline2");
  c.contentStamp = QStringLiteral("2026-12-01T08:30:00/3");
  return c;
}

TEST(CartStore, CreatesItsDatabaseInThePlayoutDataFolder) {
  test::ScopedMachineRoot root;
  ASSERT_TRUE(CartStore::driverAvailable());
  EXPECT_EQ(CartStore::defaultPath(), joinPath(root.path(), QStringLiteral("Playout/Data/Carts.sqlite")));
  CartStore store;
  ASSERT_TRUE(store.isOpen()) << store.lastError().toStdString();
  // Opening the store is enough to create the file and its table: the count works before anything
  // was stored.
  EXPECT_EQ(store.count(), 0);
  EXPECT_TRUE(QFileInfo::exists(store.path()));
}

TEST(CartStore, StoresAndLooksUpByNumberAndLibraryReference) {
  test::ScopedMachineRoot root;
  CartStore store;
  ASSERT_TRUE(store.store(sampleCart()));
  int status = -9;
  PlayoutCartPtr byNumber = store.lookup(QStringLiteral("S1234"), CartStore::kByCartNumber, &status);
  ASSERT_TRUE(byNumber);
  EXPECT_EQ(status, CartStore::kFound);
  EXPECT_EQ(byNumber->xml().toString(), sampleCart().xml().toString());  // every property came back
  PlayoutCartPtr byRef = store.lookup(QStringLiteral("HD-77"), CartStore::kByLibraryReference, &status);
  ASSERT_TRUE(byRef);
  EXPECT_EQ(byRef->number, QStringLiteral("S1234"));

  EXPECT_FALSE(store.lookup(QStringLiteral("s1234"), CartStore::kByCartNumber, &status));  // case counts
  EXPECT_EQ(status, CartStore::kNotFound);
  // 0 names no kind of look-up. That has to be told apart from a cart that is not there, since
  // S1234 is in the store at this point.
  EXPECT_FALSE(store.lookup(QStringLiteral("S1234"), 0, &status));
  EXPECT_EQ(status, CartStore::kBadOptions);
  // The quotes would change the meaning of an SQL statement put together from text. Handled as a
  // plain value, this is just a number that no cart has.
  EXPECT_FALSE(store.lookup(QStringLiteral("x' OR '1'='1"), CartStore::kByCartNumber, &status));
  EXPECT_EQ(status, CartStore::kNotFound);

  // Storing under a number already in use replaces that cart, so the count stays at 1.
  PlayoutCart changed = sampleCart();
  changed.itemTitle = QStringLiteral("Replaced");
  ASSERT_TRUE(store.store(changed));
  EXPECT_EQ(store.count(), 1);
  // An option of -1 also finds the cart by its number, unlike the 0 refused above.
  EXPECT_EQ(store.lookup(QStringLiteral("S1234"), -1)->itemTitle, QStringLiteral("Replaced"));
  EXPECT_TRUE(store.remove(QStringLiteral("S1234")));
  EXPECT_EQ(store.count(), 0);
}

TEST(CartStore, LookUpsFollowTheDatabaseWhileAnotherConnectionWritesAndAfterAReopen) {
  // The look-ups are prepared once and the rows found kept: they must neither hold the database
  // against another writer (a user seeding carts by hand) nor miss what it wrote, nor outlive a
  // reopen, nor pass on a change that a caller made to the cart it got.
  test::ScopedMachineRoot root;
  CartStore store;
  // A second store on the same file, with a connection of its own. It has to come after the first,
  // whose path it takes.
  CartStore other(store.path());
  ASSERT_TRUE(other.store(sampleCart()));
  PlayoutCartPtr got = store.lookup(QStringLiteral("S1234"), CartStore::kByCartNumber);
  ASSERT_TRUE(got);
  // Changes the returned object without storing it. The next look-up has to show the title from
  // the database, so the store may not hand out the same object twice.
  got->itemTitle = QStringLiteral("Changed by the caller");
  EXPECT_EQ(store.lookup(QStringLiteral("S1234"), CartStore::kByCartNumber)->itemTitle,
            QStringLiteral("Night Bus Home"));
  EXPECT_TRUE(store.lookup(QStringLiteral("HD-77"), CartStore::kByLibraryReference));
  // This miss is part of the test: S2 is written later, and the look-up must not remember that it
  // was absent.
  EXPECT_FALSE(store.lookup(QStringLiteral("S2"), CartStore::kByCartNumber));
  PlayoutCart second = sampleCart();
  second.number = QStringLiteral("S2");
  second.libraryReference = QStringLiteral("HD-2");
  // In SQLite a read that was left unfinished can keep another connection from writing, so this
  // store and the remove after it show that the look-ups above have let go of the database.
  ASSERT_TRUE(other.store(second)) << other.lastError().toStdString();
  EXPECT_TRUE(other.remove(QStringLiteral("S1234"))) << other.lastError().toStdString();
  int status = -9;
  // S1234 was found through this store before the other one removed it, so a row kept from then
  // would give a false hit.
  EXPECT_FALSE(store.lookup(QStringLiteral("S1234"), CartStore::kByCartNumber, &status));
  EXPECT_EQ(status, CartStore::kNotFound);
  ASSERT_TRUE(store.lookup(QStringLiteral("HD-2"), CartStore::kByLibraryReference));
  ASSERT_TRUE(store.lookup(QStringLiteral("S2"), CartStore::kByCartNumber)) << "found missing before, written since";

  // The path names a file that does not exist yet, so the store moves to an empty database.
  // Statements and rows from the old one have to be dropped, or S2 would still be found.
  ASSERT_TRUE(store.reopen(joinPath(root.path(), QStringLiteral("moved.sqlite"))));
  EXPECT_FALSE(store.lookup(QStringLiteral("S2"), CartStore::kByCartNumber, &status));
  EXPECT_EQ(status, CartStore::kNotFound) << "the new database is empty";
  // Shows that storing and looking up work again after the reopen, under a number that was also
  // used in the old database.
  ASSERT_TRUE(store.store(sampleCart()));
  EXPECT_EQ(store.lookup(QStringLiteral("S1234"), CartStore::kByCartNumber)->itemTitle,
            QStringLiteral("Night Bus Home"));
}

TEST(CartStore, ReadsADatabaseSeededWithFewerColumns) {
  test::ScopedMachineRoot root;
  const QString path = joinPath(root.path(), QStringLiteral("seed.sqlite"));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(
        q.exec(QStringLiteral("CREATE TABLE Carts (Number TEXT PRIMARY KEY, ItemTitle TEXT, TotalLength TEXT, "
                              "Pictures TEXT)")));
    // The length is given as text, and the picture path has backslashes and ends in a line break.
    // Reading it has to give the number 12.5 and a list of exactly one path with forward slashes,
    // without an empty second entry for what follows the break.
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Carts VALUES ('J1', 'Jingle', '12.5', 'C:\\Pics\\j.jpg\n')")));
    db.close();
  }
  // Has to come after the block above: Qt wants no QSqlDatabase or QSqlQuery object of a
  // connection left when the connection is removed, and the end of the block destroys both.
  QSqlDatabase::removeDatabase(QStringLiteral("seed"));
  CartStore store(path);
  ASSERT_TRUE(store.isOpen());
  PlayoutCartPtr c = store.lookup(QStringLiteral("J1"), CartStore::kByCartNumber);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->itemTitle, QStringLiteral("Jingle"));
  EXPECT_EQ(c->totalLength, 12.5f);
  EXPECT_EQ(c->pictureFileNames, QStringList{QStringLiteral("C:/Pics/j.jpg")});
  EXPECT_EQ(c->backColour, 0xFFFFFF);  // absent columns keep their defaults
}

TEST(PlayoutGeneralInterface, FileLocationsFromRegistryWithDefaults) {
  test::ScopedMachineRoot root;
  PlayoutGeneralInterface general;
  EXPECT_EQ(general.fileLocation(4), joinPath(root.path(), QStringLiteral("Playout/Logs")));
  EXPECT_EQ(general.fileLocation(12), joinPath(root.path(), QStringLiteral("Playout/Templates")));
  // A number without a folder of its own falls back to the playout folder itself.
  EXPECT_EQ(general.fileLocation(99), joinPath(root.path(), QStringLiteral("Playout")));
  // The registry value is named by the location number and takes the place of the default.
  // "D:\Station\Templates\" has to come back with forward slashes and without the one at the end.
  Registry::instance().setString(RegRoot::LocalMachine, PlayoutGeneralInterface::registryKey(), QStringLiteral("12"),
                                 QStringLiteral("D:\\Station\\Templates\\"));
  EXPECT_EQ(general.fileLocation(12), QStringLiteral("D:/Station/Templates"));
}

}  // namespace
}  // namespace kestrune
