/*
 * Drives the SQLite store of the photo index through the life of its rows. merge() enters the
 * photos of one source under a scan number, work lists hand out the rows that wait, and the
 * answers come back as vectors, failure marks or places; sweep() then removes what later scans no
 * longer saw. Each answer carries the row id, key and modified time it was read with, and lands
 * only if the row still matches. The tests look at the table itself through the store's own
 * connection, since much of this does not show in return values.
 */
#include "services/photo_search/photo_index_store.h"

#include "test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::ScratchFolder;

// `modified` stands for the version of the file: merging the same key with another value makes the
// row count as changed.
IndexItem item(const QString& key, std::int64_t taken, std::int64_t modified = 1) {
  IndexItem i;
  i.key = key;
  i.uri = QStringLiteral("/photos/") + key + QStringLiteral(".jpg");
  i.taken = taken;
  i.modified = modified;
  i.name = key;
  return i;
}

// A vector of length 1 with 512 components, all zero but one; `axis` has to lie in 0 to 511.
std::vector<float> unitAlong(int axis) {
  std::vector<float> v(512, 0.0f);
  v[static_cast<std::size_t>(axis)] = 1.0f;
  return v;
}

const auto everything = [](const QString&) { return true; };

// The members depend on their order: `path` needs `folder`, and `store` needs `path`. They are
// destroyed in reverse, so the store goes before its folder.
class PhotoIndexStoreTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  QString path = folder.file(QStringLiteral("index.db"));
  std::unique_ptr<PhotoIndexStore> store = PhotoIndexStore::open(path);

  std::int64_t rowidOf(const QString& key) { return rowOf(key).rowid; }
  // The row of `key` as a work list reads it.
  IndexRow rowOf(const QString& key) {
    // The modified time is read now, so a row fetched before a merge that changed the photo is out
    // of date and has to be fetched again.
    SqliteStatement s(store->db().handle(), "SELECT rowid, modified FROM photos WHERE key = ?");
    s.bind(1, key);
    return s.step() ? IndexRow{s.integer(0), key, s.integer(1)} : IndexRow{-1, key, 0};
  }
  // A column of a row as text ("NULL" for none).
  QString column(const QString& key, const char* name) {
    // `name` is pasted into the SQL, which also allows expressions such as hex(code); only the key
    // is bound. Values come back as text, so numbers are compared as "1" or "1.0".
    const std::string sql = std::string("SELECT ") + name + " FROM photos WHERE key = ?";
    SqliteStatement s(store->db().handle(), sql.c_str());
    s.bind(1, key);
    if (!s.step()) return QStringLiteral("missing");
    return s.isNull(0) ? QStringLiteral("NULL") : s.text(0);
  }
  std::vector<QString> keysOf(const std::vector<PendingPhoto>& list) {
    std::vector<QString> keys;
    for (const PendingPhoto& p : list) keys.push_back(p.key);
    return keys;
  }
};

TEST_F(PhotoIndexStoreTest, OpensInWriteAheadModeAtTheCurrentVersion) {
  EXPECT_EQ(store->db().integer("PRAGMA user_version"), 2);
  SqliteStatement mode(store->db().handle(), "PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text(0), QStringLiteral("wal"));
  // In LIKE, `_` matches any single character. An index SQLite makes itself for a UNIQUE column is
  // named sqlite_autoindex_..., so it is not counted.
  EXPECT_EQ(store->db().integer("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'photos_%'"), 6);

  QFile garbage(folder.file(QStringLiteral("garbage.db")));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  // Two pages' worth of bytes without an SQLite header: open() has to throw, not start an empty
  // index over the file.
  garbage.write(QByteArray(8192, 'x'));
  garbage.close();
  EXPECT_THROW(PhotoIndexStore::open(garbage.fileName()), SqliteError);
}

TEST_F(PhotoIndexStoreTest, MergeInsertsKeepsUnchangedRowsAndResetsChangedOnes) {
  EXPECT_EQ(store->merge(PhotoSources::roll, 10, {}), 0);
  // merge() returns how many rows are new or changed, not how many it was given.
  EXPECT_EQ(store->merge(PhotoSources::roll, 10, {item("a", 100), item("b", 200)}), 2);
  store->store({{rowOf("a"), unitAlong(0)}});
  store->fail(rowOf("b"));
  store->setPlaces({{rowOf("a"), QStringLiteral("c:1")}, {rowOf("b"), QStringLiteral("c:2")}});

  // The same modified time keeps vector, failure mark and place.
  IndexItem moved = item("a", 100);
  moved.uri = QStringLiteral("/elsewhere/a.jpg");
  // The count is 0 although both rows are written: the path and the scan number are brought up to
  // date without making the photo wait again.
  EXPECT_EQ(store->merge(PhotoSources::roll, 20, {moved, item("b", 200)}), 0);
  EXPECT_EQ(column("a", "uri"), QStringLiteral("/elsewhere/a.jpg"));
  EXPECT_EQ(column("a", "seq"), QStringLiteral("1"));
  EXPECT_EQ(column("a", "place"), QStringLiteral("c:1"));
  EXPECT_EQ(column("a", "seen"), QStringLiteral("20"));
  EXPECT_EQ(column("b", "failed"), QStringLiteral("1"));

  // Another modified time makes the row wait again, placeless and unfailed.
  EXPECT_EQ(store->merge(PhotoSources::roll, 30, {item("a", 150, 2), item("b", 200, 2)}), 2);
  for (const char* key : {"a", "b"}) {
    const QString k = QString::fromLatin1(key);
    EXPECT_EQ(column(k, "seq"), QStringLiteral("NULL"));
    EXPECT_EQ(column(k, "vec"), QStringLiteral("NULL"));
    EXPECT_EQ(column(k, "place"), QStringLiteral("NULL"));
    EXPECT_EQ(column(k, "failed"), QStringLiteral("0"));
  }
  EXPECT_EQ(column("a", "taken"), QStringLiteral("150"));
  // Newest first by `taken`: "b" has 200 and "a" now has 150.
  EXPECT_EQ(keysOf(store->pending(10, everything)), (std::vector<QString>{"b", "a"}));

  // A key seen under another source moves there.
  const QString other = PhotoSources::folder(QStringLiteral("/pictures"));
  // A key is held once over all sources, so this changes the existing row. The modified time is
  // the same, hence 0.
  EXPECT_EQ(store->merge(other, 40, {item("a", 150, 2)}), 0);
  EXPECT_EQ(column("a", "source"), other);
}

TEST_F(PhotoIndexStoreTest, SweepAndDropTouchOnlyTheirSource) {
  const QString other = PhotoSources::folder(QStringLiteral("/pictures"));
  store->merge(PhotoSources::roll, 10, {item("a", 1), item("b", 2), item("c", 3)});
  store->merge(other, 10, {item("x", 4), item("y", 5)});
  store->merge(PhotoSources::roll, 20, {item("b", 2)});
  // "a" and "c" were last seen by scan 10 and go, while "b" was seen again by scan 20. "x" and "y"
  // are from scan 10 too, but belong to another source.
  EXPECT_EQ(store->sweep(PhotoSources::roll, 20), 2);
  EXPECT_EQ(column("a", "key"), QStringLiteral("missing"));
  EXPECT_EQ(column("b", "key"), QStringLiteral("b"));
  EXPECT_EQ(column("x", "key"), QStringLiteral("x"));
  EXPECT_EQ(store->dropSource(other), 2);
  EXPECT_EQ(store->counts(everything).total, 1);

  store->remove({});
  // A key that is not in the table is passed over without an error.
  store->remove({QStringLiteral("b"), QStringLiteral("none")});
  EXPECT_EQ(store->counts(everything).total, 0);
}

// A scan that could not list a folder keeps the rows below it, and only
// those: a sibling whose name begins with that folder's name is swept as
// any other folder is.
TEST_F(PhotoIndexStoreTest, ASweepKeepsWhatLiesBelowAnUnlistedFolderAndNothingBeside) {
  const QString source = PhotoSources::folder(QStringLiteral("/pictures"));
  struct Row {
    const char* key;
    const char* folder;
    bool kept;
  } rows[] = {
      {"in", "/pictures/Trip", true},
      {"deeper", "/pictures/Trip/day 1", true},
      {"windows", "C:\\pictures\\Trip\\day 2", true},
      {"named alike", "/pictures/Trip 2", false},
      {"longer", "/pictures/Trips", false},
      {"above", "/pictures", false},
      {"offered", "/pictures/Trips", true},
  };
  std::vector<IndexItem> first;
  for (const Row& row : rows) {
    IndexItem each = item(QString::fromLatin1(row.key), 1);
    each.folder = QString::fromLatin1(row.folder);
    first.push_back(each);
  }
  store->merge(source, 10, first);
  // Only "offered" is seen by the second scan. It stays for that reason, while "longer" in the
  // same folder is swept.
  store->merge(source, 20, {first.back()});
  const std::vector<QString> unlisted = {QStringLiteral("/pictures/Trip"), QStringLiteral("C:\\pictures\\Trip")};
  // A folder counts as below another only if a separator follows the name or nothing does:
  // "/pictures/Trip 2" begins with "/pictures/Trip" but goes on with a space.
  store->sweep(source, 20, PhotoIndexStore::Kept{{}, unlisted});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(column(QString::fromLatin1(row.key), "key") != QStringLiteral("missing"), row.kept);
  }
}

TEST_F(PhotoIndexStoreTest, WorkListsPageOverRefusedSourcesNewestFirst) {
  const QString refused = PhotoSources::folder(QStringLiteral("/refused"));
  std::vector<IndexItem> mine, theirs;
  // The refused photos are all newer (5000 to 5255 against 1000 to 1043), so a newest-first list
  // has 256 rows to pass over before the first allowed one. Cutting to the page size before
  // filtering would give an empty page.
  for (int i = 0; i < 44; ++i) mine.push_back(item(QStringLiteral("m%1").arg(i), 1000 + i));
  for (int i = 0; i < 256; ++i) theirs.push_back(item(QStringLiteral("t%1").arg(i), 5000 + i));
  store->merge(PhotoSources::roll, 1, mine);
  store->merge(refused, 1, theirs);
  const auto onlyRoll = [](const QString& source) { return source == PhotoSources::roll; };

  const std::vector<PendingPhoto> page = store->pending(8, onlyRoll);
  ASSERT_EQ(page.size(), 8u);
  // From m43 down to m36.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(page[static_cast<std::size_t>(i)].key, QStringLiteral("m%1").arg(43 - i));
  EXPECT_EQ(page[0].source, PhotoSources::roll);
  EXPECT_EQ(page[0].rowid, rowidOf(QStringLiteral("m43")));
  EXPECT_EQ(page[0].uri, QStringLiteral("/photos/m43.jpg"));
  EXPECT_TRUE(store->pending(0, everything).empty());
  EXPECT_EQ(store->pending(1000, everything).size(), 300u);

  // Indexed and failed rows wait no more; places are asked of every placeless row.
  store->store({{rowOf(QStringLiteral("m43")), unitAlong(1)}});
  store->fail(rowOf(QStringLiteral("m42")));
  EXPECT_EQ(store->pending(1, onlyRoll)[0].key, QStringLiteral("m41"));
  // Having a vector does not matter here: "m43" has left the pending list but still lacks a place.
  EXPECT_EQ(store->placeless(1, onlyRoll)[0].key, QStringLiteral("m43"));
  // An empty place is an answer too, unlike NULL: the row is not asked about again, and places()
  // lists it.
  store->setPlaces({{rowOf(QStringLiteral("m43")), QString()}});
  EXPECT_EQ(store->placeless(1, onlyRoll)[0].key, QStringLiteral("m42"));
  EXPECT_EQ(store->places(), (std::map<QString, QString>{{QStringLiteral("m43"), QString()}}));
}

TEST_F(PhotoIndexStoreTest, StoreNumbersAboveEveryNumberHandedOut) {
  store->merge(PhotoSources::roll, 1, {item("a", 1), item("b", 2), item("c", 3), item("d", 4), item("e", 5)});
  store->fail(rowOf("b"));
  // An empty batch uses up no number, so "a" still gets 1 below.
  store->store({});
  // Numbers follow the order of the batch, and a vector for "b" takes away its failure mark.
  store->store({{rowOf("a"), unitAlong(0)}, {rowOf("b"), unitAlong(1)}, {rowOf("c"), unitAlong(2)}});
  EXPECT_EQ(column("a", "seq"), QStringLiteral("1"));
  EXPECT_EQ(column("b", "seq"), QStringLiteral("2"));
  EXPECT_EQ(column("c", "seq"), QStringLiteral("3"));
  EXPECT_EQ(column("b", "failed"), QStringLiteral("0"));
  EXPECT_EQ(column("a", "scale"), QStringLiteral("1.0"));
  // The code is 64 bytes, printed as 128 hex digits: one bit for each of the 512 components. The
  // first component sets the lowest bit of the first byte.
  EXPECT_EQ(QByteArray::fromStdString(column("a", "hex(code)").toStdString()),
            QByteArray("01") + QByteArray(126, '0'));

  // Raised behind the store's back, so the next number shows that the table is taken into account:
  // 41 gives 42.
  store->db().exec("UPDATE photos SET seq = 41 WHERE key = 'c'");
  store->store({{rowOf("d"), unitAlong(3)}});
  EXPECT_EQ(column("d", "seq"), QStringLiteral("42"));

  // The rows holding the highest numbers go; new vectors still number above them.
  store->remove({QStringLiteral("c"), QStringLiteral("d")});
  store->store({{rowOf("e"), unitAlong(4)}});
  // The table's highest number is gone with "d", so a plain maximum would hand out 42 or less
  // again; the store has to remember what it gave.
  EXPECT_EQ(column("e", "seq"), QStringLiteral("43"));
  // And so after reopening, from what the table holds.
  store->close();
  // The new store is opened before the assignment destroys the old one, so without the close()
  // above two would have the file open at once.
  store = PhotoIndexStore::open(path);
  store->merge(PhotoSources::roll, 2, {item("f", 6)});
  store->store({{rowOf("f"), unitAlong(5)}});
  EXPECT_EQ(column("f", "seq"), QStringLiteral("44"));
}

TEST_F(PhotoIndexStoreTest, FailedWritesLeaveTheDatabaseAsItWas) {
  store->merge(PhotoSources::roll, 1, {item("a", 1), item("b", 2)});
  store->db().exec(
      "CREATE TRIGGER refuse_bad BEFORE INSERT ON photos WHEN NEW.key = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Only a number is refused, not a reset to NULL.
  store->db().exec(
      "CREATE TRIGGER refuse_seq BEFORE UPDATE OF seq ON photos WHEN NEW.key = 'b' AND NEW.seq IS NOT NULL "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // "bad" comes last, after "new" was inserted and "a" changed. RAISE(ABORT) undoes just its own
  // statement, so the other two vanish only if the whole merge is one transaction.
  EXPECT_THROW(store->merge(PhotoSources::roll, 2, {item("new", 3), item("a", 1, 9), item("bad", 4)}), SqliteError);
  EXPECT_EQ(column("new", "key"), QStringLiteral("missing"));
  EXPECT_EQ(column("a", "modified"), QStringLiteral("1"));

  EXPECT_THROW(store->store({{rowOf("a"), unitAlong(0)}, {rowOf("b"), unitAlong(1)}}), SqliteError);
  EXPECT_EQ(column("a", "seq"), QStringLiteral("NULL"));
  // The store goes on working after a failure.
  store->store({{rowOf("a"), unitAlong(0)}});
  // The failed batch used up no number.
  EXPECT_EQ(column("a", "seq"), QStringLiteral("1"));
}

TEST_F(PhotoIndexStoreTest, WorkAnswersLandOnlyOnTheRowTheyWereReadFor) {
  store->merge(PhotoSources::roll, 1, {item("a", 1), item("b", 2), item("gone", 3)});
  const std::vector<PendingPhoto> read = store->pending(10, everything);
  ASSERT_EQ(keysOf(read), (std::vector<QString>{"gone", "b", "a"}));
  // Since the batch was read: "gone" left and a new photo took its row id,
  // and the file of "b" changed.
  store->remove({QStringLiteral("gone")});
  // "gone" had the highest row id, and SQLite gives a new row the highest id plus one, so "new"
  // gets the same id. A row id alone therefore does not tell which photo was meant.
  store->merge(PhotoSources::roll, 2, {item("new", 4)});
  ASSERT_EQ(rowidOf("new"), read[0].rowid);
  store->merge(PhotoSources::roll, 2, {item("b", 2, 7)});
  const auto answers = [&](const char* name) {
    return std::vector<QString>{column("a", name), column("b", name), column("new", name)};
  };
  std::vector<PhotoIndexStore::Vector> vectors;
  std::vector<PhotoIndexStore::Place> places;
  std::vector<IndexRow> rows;
  // The answers are built from the rows as they were read, not from rowOf(), which would pick up
  // the new state and hide the mismatch.
  for (const PendingPhoto& photo : read) {
    vectors.push_back({photo.row(), unitAlong(0)});
    places.emplace_back(photo.row(), QStringLiteral("c:1"));
    rows.push_back(photo.row());
  }
  store->store(vectors);
  // Out-of-date answers are dropped without an error, and the rest of the batch is still stored.
  // "b" fails on its modified time, "new" on its key.
  EXPECT_EQ(answers("seq"), (std::vector<QString>{"1", "NULL", "NULL"}));
  store->setPlaces(places);
  EXPECT_EQ(answers("place"), (std::vector<QString>{"c:1", "NULL", "NULL"}));
  for (const IndexRow& row : rows) store->fail(row);
  EXPECT_EQ(answers("failed"), (std::vector<QString>{"1", "0", "0"}));
  store->removeGone(rows);
  EXPECT_EQ(answers("key"), (std::vector<QString>{"missing", "b", "new"}));
}

TEST_F(PhotoIndexStoreTest, CountsAddUpAllowedSources) {
  const QString other = PhotoSources::folder(QStringLiteral("/p"));
  store->merge(PhotoSources::roll, 1, {item("a", 1), item("b", 2), item("c", 3)});
  store->merge(other, 1, {item("x", 4), item("y", 5)});
  store->store({{rowOf("a"), unitAlong(0)}, {rowOf("x"), unitAlong(0)}});
  store->fail(rowOf("b"));
  store->fail(rowOf("y"));
  const IndexCounts roll = store->counts([](const QString& s) { return s == PhotoSources::roll; });
  // `done` counts failed photos as well: "a" has a vector and "b" failed, which leaves only "c"
  // waiting.
  EXPECT_EQ(roll.done, 2);
  EXPECT_EQ(roll.total, 3);
  EXPECT_EQ(roll.failed, 1);
  const IndexCounts all = store->counts(everything);
  EXPECT_EQ(all.done, 4);
  EXPECT_EQ(all.total, 5);
  EXPECT_EQ(all.failed, 2);
  const IndexCounts none = store->counts([](const QString&) { return false; });
  EXPECT_EQ(none.total, 0);
}

TEST_F(PhotoIndexStoreTest, ClearEmptiesAndCompactsTheFile) {
  std::vector<IndexItem> items;
  for (int i = 0; i < 3000; ++i) items.push_back(item(QStringLiteral("photo-%1").arg(i), i));
  store->merge(PhotoSources::roll, 1, items);
  const std::int64_t full = store->bytes();
  store->clear();
  // Deleting rows alone leaves free pages inside an SQLite file, so the size drops only if the
  // file is compacted too.
  EXPECT_LT(store->bytes(), full / 4);
  EXPECT_EQ(store->counts(everything).total, 0);
  EXPECT_EQ(store->db().integer("PRAGMA user_version"), 2);
}

TEST(PhotoIndexStoreMigrationTest, AVersionOneTableGainsPlacesAndEveryRowIsPlaceless) {
  ScratchFolder folder;
  const QString path = folder.file(QStringLiteral("index.db"));
  {
    // The block closes this connection before the store opens the same file.
    SqliteDb old(path);
    old.exec(
        "CREATE TABLE photos (rowid INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, uri TEXT NOT NULL, "
        "source TEXT NOT NULL, kind INTEGER NOT NULL, taken INTEGER NOT NULL, modified INTEGER NOT NULL, "
        "name TEXT NOT NULL DEFAULT '', folder TEXT NOT NULL DEFAULT '', width INTEGER NOT NULL DEFAULT 0, "
        "height INTEGER NOT NULL DEFAULT 0, seen INTEGER NOT NULL DEFAULT 0, failed INTEGER NOT NULL DEFAULT 0, "
        "seq INTEGER, scale REAL, code BLOB, vec BLOB)");
    old.exec("INSERT INTO photos (key, uri, source, kind, taken, modified) VALUES ('a', '/a.jpg', 'roll', 0, 5, 1)");
    old.exec("INSERT INTO photos (key, uri, source, kind, taken, modified) VALUES ('b', '/b.jpg', 'roll', 0, 6, 1)");
    // The version number is what marks the table as an old one; a new SQLite file has 0.
    old.exec("PRAGMA user_version = 1");
  }
  std::unique_ptr<PhotoIndexStore> store = PhotoIndexStore::open(path);
  EXPECT_EQ(store->db().integer("PRAGMA user_version"), 2);
  const std::vector<PendingPhoto> placeless = store->placeless(10, everything);
  ASSERT_EQ(placeless.size(), 2u);
  // "b" was taken at 6 and "a" at 5, so the newest-first order holds for migrated rows too.
  EXPECT_EQ(placeless[0].key, QStringLiteral("b"));
  // Rows with a NULL place are left out, so nothing passes for an answer before the photos were
  // looked at.
  EXPECT_TRUE(store->places().empty());
}

}  // namespace
}  // namespace kelvo
