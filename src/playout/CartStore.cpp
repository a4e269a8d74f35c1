#include "playout/CartStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include "platform/Paths.h"
#include "playout/PlayoutCartFields.h"
#include "playout/PlayoutGeneralInterface.h"

namespace kestrune {

namespace {

CartStore* g_current = nullptr;

using playoutfields::Kind;

// Column names: the field names of the cart ("ArtistName_1" for positions), then Pictures
// (full paths, one per line) and AudioFormat (its description; NULL for none).
struct Column {
  QString name;
  Kind kind;
  int field;
  int position;
};

const std::vector<Column>& columns() {
  static const std::vector<Column> cols = [] {
    std::vector<Column> c;
    const auto& f = playoutfields::cartFields();
    for (size_t i = 0; i < f.size(); ++i) {
      const int n = f[i].count == 0 ? 1 : f[i].count;
      for (int p = 0; p < n; ++p) {
        c.push_back({playoutfields::positionName(f[i].name, f[i].count, p), f[i].kind, static_cast<int>(i), p});
      }
    }
    return c;
  }();
  return cols;
}

QString sqlType(Kind k) {
  switch (k) {
    case Kind::I32:
    case Kind::I16:
    case Kind::Bool:
      return QStringLiteral("INTEGER");
    case Kind::F32:
      return QStringLiteral("REAL");
    default:
      return QStringLiteral("TEXT");
  }
}

QVariant toSql(Kind k, const void* p) {
  switch (k) {
    case Kind::Str:
      return *static_cast<const QString*>(p);
    case Kind::I32:
      return *static_cast<const qint32*>(p);
    case Kind::I16:
      return static_cast<qint32>(*static_cast<const qint16*>(p));
    case Kind::Bool:
      return *static_cast<const bool*>(p) ? 1 : 0;
    case Kind::F32:
      return static_cast<double>(*static_cast<const float*>(p));
    default: {
      const QString t = playoutfields::toText(k, p);
      return t.isEmpty() ? QVariant() : QVariant(t);
    }
  }
}

void fromSql(Kind k, void* p, const QVariant& v) {
  if (v.isNull()) return;
  switch (k) {
    case Kind::Str:
      *static_cast<QString*>(p) = v.toString();
      return;
    case Kind::I32:
    case Kind::I16:
    case Kind::Bool:
    case Kind::F32: {
      if (v.typeId() == QMetaType::QString) {
        playoutfields::fromText(k, p, v.toString());
        return;
      }
      bool ok = false;
      if (k == Kind::F32) {
        const double d = v.toDouble(&ok);
        if (ok) *static_cast<float*>(p) = static_cast<float>(d);
      } else {
        const qlonglong n = v.toLongLong(&ok);
        if (!ok) return;
        if (k == Kind::I32 && n >= INT32_MIN && n <= INT32_MAX) *static_cast<qint32*>(p) = static_cast<qint32>(n);
        if (k == Kind::I16 && n >= INT16_MIN && n <= INT16_MAX) *static_cast<qint16*>(p) = static_cast<qint16>(n);
        if (k == Kind::Bool) *static_cast<bool*>(p) = n != 0;
      }
      return;
    }
    default:
      playoutfields::fromText(k, p, v.toString());
  }
}

// Every column of a cart row, in the order of columns(), then Pictures and AudioFormat. Once the
// store is open the table has all of them, so a row is read by position.
QString selectList() {
  QStringList names;
  for (const Column& c : columns()) names << c.name;
  names << QStringLiteral("Pictures") << QStringLiteral("AudioFormat");
  return names.join(QStringLiteral(", "));
}

// The cart of the query's current row (selected with selectList()).
PlayoutCartPtr cartFromRow(const QSqlQuery& q) {
  auto cart = PlayoutCart::create();
  const auto& fields = playoutfields::cartFields();
  const std::vector<Column>& cols = columns();
  for (size_t i = 0; i < cols.size(); ++i)
    fromSql(cols[i].kind, fields[static_cast<size_t>(cols[i].field)].at(*cart, cols[i].position), q.value(int(i)));
  const QVariant pictures = q.value(int(cols.size()));
  if (!pictures.isNull()) {
    for (const QString& p : pictures.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QString path = p.trimmed();
      if (!path.isEmpty()) cart->pictureFileNames << nativePath(path);
    }
  }
  const QVariant format = q.value(int(cols.size()) + 1);
  if (!format.isNull()) cart->audioFormat = PlayoutAudioFormat{format.toString()};
  return cart;
}

}  // namespace

struct CartStore::Impl {
  QString path;
  QString connection;
  QString error;
  bool open = false;
  AudioSettingsInterface* audioSettings = nullptr;
  CartLibrary library;
  // The service window looks up the cart of every item it receives, mostly a few carts again and
  // again: the look-ups by cart number and by library reference are prepared once per opened
  // database, and the rows they found (or found missing) are kept while the file is unchanged.
  std::unique_ptr<QSqlQuery> byNumber, byReference;
  QHash<QString, PlayoutCartPtr> numberRows, referenceRows;  // none: no such cart
  qint64 rowsCounter = -1;
  int header = -1;  // the database file, read for its change counter only

  explicit Impl(const CartStore* store) : library(store) {}
  ~Impl() { closeHeader(); }
  QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }
  void forgetRows() {
    numberRows.clear();
    referenceRows.clear();
    rowsCounter = -1;
  }
  void closeHeader() {
    if (header >= 0) ::close(header);
    header = -1;
  }
  // The file change counter of the database header (bytes 24 to 27), which SQLite raises at every
  // commit of any connection in rollback-journal mode; -1 when the header cannot be read or the
  // file is in WAL mode (bytes 18 and 19 not 1), whose commits leave it alone. Reading it takes
  // no lock: a look-up keeps its row only when the counter read before and after it agree.
  qint64 changeCounter() {
    if (header < 0) header = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    unsigned char h[28];
    if (header < 0 || ::pread(header, h, sizeof h, 0) != ssize_t(sizeof h) || h[18] != 1 || h[19] != 1) return -1;
    return (qint64(h[24]) << 24) | (qint64(h[25]) << 16) | (qint64(h[26]) << 8) | qint64(h[27]);
  }
};

namespace {
// Kept rows at most, per kind of look-up (a station's playout touches a few thousand carts a month).
constexpr qsizetype kMaxKeptRows = 4096;
// Callers may change the cart they get: each gets a copy of the kept one.
PlayoutCartPtr copyOf(const PlayoutCartPtr& cart) { return cart ? std::make_shared<PlayoutCart>(*cart) : nullptr; }
}  // namespace

QString CartStore::defaultPath() {
  PlayoutGeneralInterface fallback;
  const PlayoutGeneralInterface* g =
      PlayoutGeneralInterface::current() ? PlayoutGeneralInterface::current() : &fallback;
  return joinPath(g->fileLocation(PlayoutGeneralInterface::kDataFolder), fileName());
}

bool CartStore::driverAvailable() { return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")); }

QString CartStore::schemaSql() {
  QStringList defs;
  for (const Column& c : columns()) {
    QString d = c.name + QLatin1Char(' ') + sqlType(c.kind);
    if (c.name == QLatin1String("Number")) d += QStringLiteral(" PRIMARY KEY NOT NULL");
    defs << d;
  }
  defs << QStringLiteral("Pictures TEXT") << QStringLiteral("AudioFormat TEXT");
  return QStringLiteral("CREATE TABLE IF NOT EXISTS Carts (%1)").arg(defs.join(QStringLiteral(", ")));
}

CartStore::CartStore(const QString& databasePath) : d(std::make_unique<Impl>(this)) { openAt(databasePath); }

bool CartStore::reopen(const QString& databasePath) {
  closeDatabase();
  d->error.clear();
  openAt(databasePath);
  return d->open;
}

void CartStore::closeDatabase() {
  d->byNumber.reset();
  d->byReference.reset();
  d->forgetRows();
  d->closeHeader();
  {
    QSqlDatabase db = d->db();
    if (db.isValid()) db.close();
  }
  if (QSqlDatabase::contains(d->connection)) QSqlDatabase::removeDatabase(d->connection);
  d->open = false;
}

void CartStore::openAt(const QString& databasePath) {
  d->path = databasePath;
  d->connection = QStringLiteral("kestrune-carts-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (!driverAvailable()) {
    d->error = QStringLiteral("The SQLite driver of Qt SQL is not installed");
    return;
  }
  ensureFolder(QFileInfo(databasePath).absolutePath());
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
  db.setDatabaseName(databasePath);
  if (!db.open()) {
    d->error = db.lastError().text();
    return;
  }
  QSqlQuery q(db);
  bool ok = q.exec(schemaSql());
  if (ok) {
    // A database seeded by hand may lack columns: add them, so that every cart can be stored.
    const QSqlRecord existing = db.record(QStringLiteral("Carts"));
    QStringList wanted;
    for (const Column& c : columns()) wanted << c.name + QLatin1Char(' ') + sqlType(c.kind);
    wanted << QStringLiteral("Pictures TEXT") << QStringLiteral("AudioFormat TEXT");
    for (const QString& def : wanted) {
      if (existing.indexOf(def.section(QLatin1Char(' '), 0, 0)) >= 0) continue;
      if (!(ok = q.exec(QStringLiteral("ALTER TABLE Carts ADD COLUMN ") + def))) break;
    }
  }
  ok = ok && q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS CartsByLibraryReference ON Carts (LibraryReference)"));
  if (!ok) {
    d->error = q.lastError().text();
    db.close();
    return;
  }
  d->open = true;
}

CartStore::~CartStore() {
  if (g_current == this) g_current = nullptr;
  closeDatabase();
}

bool CartStore::isOpen() const { return d->open; }
QString CartStore::lastError() const { return d->error; }
QString CartStore::path() const { return d->path; }

PlayoutCartPtr CartStore::lookup(const QString& key, int options, int* status) const {
  auto report = [status](int s) {
    if (status) *status = s;
  };
  QString column;
  if (options == kByCartNumber) {
    column = QStringLiteral("Number");
  } else if (options == kByLibraryReference) {
    column = QStringLiteral("LibraryReference");
  } else {
    report(kBadOptions);
    return nullptr;
  }
  if (!d->open) {
    report(kStoreClosed);
    return nullptr;
  }
  const qint64 before = d->changeCounter();
  if (before < 0 || before != d->rowsCounter) {
    d->forgetRows();
    d->rowsCounter = before;
  }
  QHash<QString, PlayoutCartPtr>& kept = options == kByCartNumber ? d->numberRows : d->referenceRows;
  if (before >= 0) {
    if (const auto found = kept.constFind(key); found != kept.constEnd()) {
      report(found.value() ? kFound : kNotFound);
      return copyOf(found.value());
    }
  }
  std::unique_ptr<QSqlQuery>& prepared = options == kByCartNumber ? d->byNumber : d->byReference;
  if (!prepared) {
    prepared = std::make_unique<QSqlQuery>(d->db());
    prepared->setForwardOnly(true);
    if (!prepared->prepare(
            QStringLiteral("SELECT %1 FROM Carts WHERE %2 = ? ORDER BY Number LIMIT 1").arg(selectList(), column))) {
      d->error = prepared->lastError().text();
      prepared.reset();
      report(kQueryFailed);
      return nullptr;
    }
  }
  QSqlQuery& q = *prepared;
  q.bindValue(0, key);
  if (!q.exec()) {
    d->error = q.lastError().text();
    q.finish();
    report(kQueryFailed);
    return nullptr;
  }
  PlayoutCartPtr cart = q.next() ? cartFromRow(q) : nullptr;
  q.finish();  // no read left open between look-ups: the next writer need not wait for it
  report(cart ? kFound : kNotFound);
  if (before >= 0 && d->changeCounter() == before) {
    if (kept.size() >= kMaxKeptRows) kept.clear();
    kept.insert(key, cart);
  }
  return copyOf(cart);
}

std::vector<PlayoutCartPtr> CartStore::search(const QString& text, int limit, bool withoutAudio, bool* more) const {
  std::vector<PlayoutCartPtr> carts;
  if (more) *more = false;
  if (!d->open || limit <= 0) return carts;
  // LIKE's own wildcards in the typed text count as themselves.
  QString pattern = text.trimmed();
  pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  pattern.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
  static const char* const kSearched[] = {"Number",       "LibraryReference", "ItemTitle",
                                          "ArtistName_1", "ArtistName_2",     "ArtistName_3"};
  QStringList tests;
  for (const char* column : kSearched) tests << QString::fromLatin1(column) + QStringLiteral(" LIKE ? ESCAPE '\\'");
  QSqlQuery q(d->db());
  const QString audio = withoutAudio ? QString() : QStringLiteral(" AND COALESCE(TotalLength, -1) >= 0");
  q.prepare(QStringLiteral("SELECT %1 FROM Carts WHERE (%2)%3 ORDER BY Number COLLATE NOCASE, Number LIMIT ?")
                .arg(selectList(), tests.join(QStringLiteral(" OR ")), audio));
  for (size_t i = 0; i < std::size(kSearched); ++i) q.addBindValue(pattern);
  q.addBindValue(limit + 1);  // one more tells whether the list was cut
  if (!q.exec()) {
    d->error = q.lastError().text();
    return carts;
  }
  while (q.next()) {
    if (int(carts.size()) == limit) {
      if (more) *more = true;
      break;
    }
    carts.push_back(cartFromRow(q));
  }
  return carts;
}

qint32 CartStore::categoryNumber(const QString& categoryName) const {
  if (!d->open || categoryName.trimmed().isEmpty()) return 0;
  QSqlQuery q(d->db());
  q.prepare(
      QStringLiteral("SELECT MIN(CategoryNumber) FROM Carts WHERE CategoryInfo = ? COLLATE NOCASE "
                     "AND CategoryNumber IS NOT NULL"));
  q.addBindValue(categoryName);
  if (!q.exec() || !q.next() || q.isNull(0)) return 0;
  return q.value(0).toInt();
}

bool CartStore::store(const PlayoutCart& cart) {
  if (!d->open) return false;
  QStringList names;
  QStringList marks;
  for (const Column& c : columns()) {
    names << c.name;
    marks << QStringLiteral("?");
  }
  names << QStringLiteral("Pictures") << QStringLiteral("AudioFormat");
  marks << QStringLiteral("?") << QStringLiteral("?");
  QSqlQuery q(d->db());
  q.prepare(QStringLiteral("INSERT OR REPLACE INTO Carts (%1) VALUES (%2)")
                .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
  const auto& fields = playoutfields::cartFields();
  PlayoutCart& c = const_cast<PlayoutCart&>(cart);
  for (const Column& col : columns())
    q.addBindValue(toSql(col.kind, fields[static_cast<size_t>(col.field)].at(c, col.position)));
  q.addBindValue(cart.pictureFileNames.isEmpty() ? QVariant()
                                                 : QVariant(cart.pictureFileNames.join(QLatin1Char('\n'))));
  q.addBindValue(cart.audioFormat ? QVariant(cart.audioFormat->description) : QVariant());
  d->forgetRows();
  if (!q.exec()) {
    d->error = q.lastError().text();
    return false;
  }
  return true;
}

bool CartStore::remove(const QString& cartNumber) {
  if (!d->open) return false;
  QSqlQuery q(d->db());
  q.prepare(QStringLiteral("DELETE FROM Carts WHERE Number = ?"));
  q.addBindValue(cartNumber);
  d->forgetRows();
  return q.exec();
}

int CartStore::count() const {
  if (!d->open) return 0;
  QSqlQuery q(d->db());
  if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM Carts")) || !q.next()) return 0;
  return q.value(0).toInt();
}

AudioSettingsInterface* CartStore::AudioSettings() const { return d->audioSettings; }
void CartStore::setAudioSettings(AudioSettingsInterface* settings) { d->audioSettings = settings; }
const CartLibrary* CartStore::Library() const { return d->open ? &d->library : nullptr; }

CartStore* CartStore::current() { return g_current; }
void CartStore::setCurrent(CartStore* store) { g_current = store; }

}  // namespace kestrune
