/*
 * Keeps the photo rows and moves them through their states with plain SQL. A scan's merge inserts
 * rows or resets changed ones, and its sweep then deletes those that kept an older stamp. Rows
 * without a vector or a place are listed as work, and the answers are written back later under a
 * check that the row is still the one read. Stored vectors get rising sequence numbers, whose
 * highest value is held both in the table and in memory.
 */
#include "services/photo_search/photo_index_store.h"

#include "services/photo_search/photo_vectors.h"

#include <algorithm>
#include <set>

namespace kelvo {
namespace {

constexpr int kPage = 256;

// Read from the seq index: without the condition the partial index does not
// serve, and every store would scan the whole table.
constexpr const char* kHighestSeq = "SELECT MAX(seq) FROM photos WHERE seq IS NOT NULL";

// A row's state lies in its nullable columns: seq, scale, code and vec are filled together by
// store and emptied together by merge, and a NULL place means none was written yet. The UNIQUE key
// lets merge find at most one row per item.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS photos ("
    "rowid INTEGER PRIMARY KEY, "
    "key TEXT NOT NULL UNIQUE, "
    "uri TEXT NOT NULL, "
    "source TEXT NOT NULL, "
    "kind INTEGER NOT NULL, "
    "taken INTEGER NOT NULL, "
    "modified INTEGER NOT NULL, "
    "name TEXT NOT NULL DEFAULT '', "
    "folder TEXT NOT NULL DEFAULT '', "
    "width INTEGER NOT NULL DEFAULT 0, "
    "height INTEGER NOT NULL DEFAULT 0, "
    "seen INTEGER NOT NULL DEFAULT 0, "
    "failed INTEGER NOT NULL DEFAULT 0, "
    "seq INTEGER, "
    "scale REAL, "
    "code BLOB, "
    "vec BLOB, "
    "place TEXT)";

// The file is read, never memory-mapped: a page that cannot be read (a
// failing disk, a file cut short) then fails its query with SQLite's error,
// where a mapped page would end the program with a bus error.
constexpr const char* kUnmapped = "PRAGMA mmap_size = 0";

// The partial indexes serve only queries whose condition implies their own, so a WHERE clause
// changed in a query below must be changed here too. The two on `taken DESC` also give the work
// lists their order without a sort.
constexpr const char* kCreateIndexes[] = {
    "CREATE INDEX IF NOT EXISTS photos_placeless ON photos (taken DESC) WHERE place IS NULL",
    "CREATE INDEX IF NOT EXISTS photos_pending ON photos (taken DESC) WHERE vec IS NULL AND failed = 0",
    "CREATE INDEX IF NOT EXISTS photos_seq ON photos (seq) WHERE seq IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS photos_source ON photos (source, seen)",
    "CREATE INDEX IF NOT EXISTS photos_done ON photos (source) WHERE seq IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS photos_failed ON photos (source) WHERE failed = 1",
};

// Binds a work answer's row from `at` on, for "rowid = ? AND key = ? AND
// modified = ?": the row read, while it still holds the key and the change
// time it was read with.
void bindRow(SqliteStatement& statement, int at, const IndexRow& row) {
  // The rowid alone would not do: SQLite may give a deleted row's number to a new photo. Takes
  // three parameters, so the next free one is at + 3.
  statement.bind(at, row.rowid).bind(at + 1, row.key).bind(at + 2, row.modified);
}

}  // namespace

std::unique_ptr<PhotoIndexStore> PhotoIndexStore::open(const QString& path) {
  std::unique_ptr<PhotoIndexStore> store(new PhotoIndexStore(std::make_unique<SqliteDb>(path)));
  store->db_->exec("PRAGMA journal_mode = WAL");
  store->db_->exec("PRAGMA synchronous = NORMAL");
  store->db_->exec(kUnmapped);
  // The highest number is read after this, since a new file has no photos table before it.
  store->migrate();
  store->highestSeq_ = store->db_->integer(kHighestSeq).value_or(0);
  return store;
}

void PhotoIndexStore::migrate() {
  // Each step below can be repeated, and the version is written last, so a run cut short is simply
  // done again at the next open. The number written at the end must rise together with
  // kSchemaVersion, or the steps run at each open.
  if (db_->integer("PRAGMA user_version").value_or(0) >= kSchemaVersion) return;
  db_->exec(kCreateTable);
  bool hasPlace = false;
  {
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so one made without the place
    // column gets it here, before the index on place is created.
    SqliteStatement columns(db_->handle(), "PRAGMA table_info(photos)");
    while (columns.step()) hasPlace = hasPlace || columns.text(1) == QLatin1String("place");
  }
  if (!hasPlace) db_->exec("ALTER TABLE photos ADD COLUMN place TEXT");
  for (const char* sql : kCreateIndexes) db_->exec(sql);
  db_->exec("PRAGMA user_version = 2");
}

// The change time decides: offered one new key, one with the same time and one with another time,
// this answers 2. A key offered twice with one time is inserted, then found and kept, so it counts
// once. A key known under another source moves to this one.
int PhotoIndexStore::merge(const QString& source, std::int64_t seen, const std::vector<IndexItem>& items) {
  if (items.empty()) return 0;
  sqlite3* h = db_->handle();
  SqliteStatement find(h, "SELECT rowid, modified FROM photos WHERE key = ?");
  SqliteStatement insert(h,
                         "INSERT INTO photos (key, uri, source, kind, taken, modified, name, folder, width, height, "
                         "seen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // A changed file loses its vector, failure mark and place, which puts it back on both work
  // lists.
  SqliteStatement reset(h,
                        "UPDATE photos SET uri = ?, source = ?, kind = ?, taken = ?, modified = ?, name = ?, "
                        "folder = ?, width = ?, height = ?, seen = ?, failed = 0, seq = NULL, scale = NULL, "
                        "code = NULL, vec = NULL, place = NULL WHERE rowid = ?");
  // The new stamp is what saves an unchanged row from the sweep; its vector and place stay.
  SqliteStatement keep(h, "UPDATE photos SET uri = ?, source = ?, seen = ? WHERE rowid = ?");
  SqliteDb::Transaction transaction(*db_);
  int count = 0;
  for (const IndexItem& item : items) {
    find.reset();
    find.bind(1, item.key);
    if (!find.step()) {
      insert.reset();
      insert.bind(1, item.key).bind(2, item.uri).bind(3, source).bind(4, item.kind).bind(5, item.taken);
      insert.bind(6, item.modified).bind(7, item.name).bind(8, item.folder).bind(9, item.width);
      insert.bind(10, item.height).bind(11, seen);
      insert.run();
      ++count;
      continue;
    }
    const std::int64_t rowid = find.integer(0);
    if (find.integer(1) == item.modified) {
      keep.reset();
      keep.bind(1, item.uri).bind(2, source).bind(3, seen).bind(4, rowid);
      keep.run();
      continue;
    }
    reset.reset();
    reset.bind(1, item.uri).bind(2, source).bind(3, item.kind).bind(4, item.taken).bind(5, item.modified);
    reset.bind(6, item.name).bind(7, item.folder).bind(8, item.width).bind(9, item.height).bind(10, seen);
    reset.bind(11, rowid);
    reset.run();
    ++count;
  }
  transaction.commit();
  return count;
}

// `sql` takes the source as its first parameter and, only when `seen` is given, the stamp as its
// second. The count must be read before another statement changes rows on this connection.
int PhotoIndexStore::changed(const char* sql, const QString& source, const std::int64_t* seen) {
  SqliteStatement statement(db_->handle(), sql);
  statement.bind(1, source);
  if (seen) statement.bind(2, *seen);
  statement.run();
  return static_cast<int>(db_->changes());
}

int PhotoIndexStore::sweep(const QString& source, std::int64_t seen, const Kept& kept) {
  if (kept.keys.empty() && kept.folders.empty())
    return changed("DELETE FROM photos WHERE source = ? AND seen < ?", source, &seen);
  const std::set<QString> keys(kept.keys.begin(), kept.keys.end());
  // The character after the root must be a separator: root "/a/b" covers "/a/b" and "/a/b/c" but
  // not "/a/bc".
  const auto below = [&kept](const QString& folder) {
    for (const QString& root : kept.folders) {
      if (folder == root) return true;
      if (folder.size() > root.size() && folder.startsWith(root) &&
          (folder[root.size()] == QLatin1Char('/') || folder[root.size()] == QLatin1Char('\\')))
        return true;
    }
    return false;
  };
  SqliteStatement unseen(db_->handle(), "SELECT rowid, key, folder FROM photos WHERE source = ? AND seen < ?");
  SqliteStatement drop(db_->handle(), "DELETE FROM photos WHERE rowid = ?");
  SqliteDb::Transaction transaction(*db_);
  unseen.bind(1, source).bind(2, seen);
  // The rows are gathered first and deleted afterwards, because SQLite does not define what a
  // running SELECT sees of rows deleted under it.
  std::vector<std::int64_t> gone;
  while (unseen.step())
    if (!keys.count(unseen.text(1)) && !below(unseen.text(2))) gone.push_back(unseen.integer(0));
  for (const std::int64_t rowid : gone) {
    drop.reset();
    drop.bind(1, rowid);
    drop.run();
  }
  transaction.commit();
  return static_cast<int>(gone.size());
}

int PhotoIndexStore::dropSource(const QString& source) {
  return changed("DELETE FROM photos WHERE source = ?", source, nullptr);
}

// Deletes by key whatever change time the row holds, unlike removeGone; a key without a row is
// passed over.
void PhotoIndexStore::remove(const std::vector<QString>& keys) {
  SqliteStatement statement(db_->handle(), "DELETE FROM photos WHERE key = ?");
  SqliteDb::Transaction transaction(*db_);
  for (const QString& key : keys) {
    statement.reset();
    statement.bind(1, key);
    statement.run();
  }
  transaction.commit();
}

void PhotoIndexStore::removeGone(const std::vector<IndexRow>& rows) {
  SqliteStatement statement(db_->handle(), "DELETE FROM photos WHERE rowid = ? AND key = ? AND modified = ?");
  SqliteDb::Transaction transaction(*db_);
  for (const IndexRow& row : rows) {
    statement.reset();
    bindRow(statement, 1, row);
    statement.run();
  }
  transaction.commit();
}

// `sql` must take LIMIT and OFFSET as its parameters and give the seven columns in the order read
// below. The source is checked here and not in SQL, so pages are read until enough rows pass or
// none are left: with 300 rows and too few allowed, the pages give 256, 44 and 0.
std::vector<PendingPhoto> PhotoIndexStore::workList(const char* sql, int limit, const Allowed& allowed) {
  std::vector<PendingPhoto> answer;
  if (limit <= 0) return answer;
  SqliteStatement page(db_->handle(), sql);
  std::int64_t offset = 0;
  while (static_cast<int>(answer.size()) < limit) {
    page.reset();
    page.bind(1, kPage).bind(2, offset);
    int read = 0;
    while (page.step()) {
      // Rejected rows count too, since the offset must step over them.
      ++read;
      const QString source = page.text(4);
      if (!allowed(source)) continue;
      answer.push_back({page.integer(0), page.text(1), page.text(2), static_cast<int>(page.integer(3)), source,
                        page.text(5), page.integer(6)});
      if (static_cast<int>(answer.size()) >= limit) break;
    }
    if (read == 0) break;
    offset += read;
  }
  return answer;
}

std::vector<PendingPhoto> PhotoIndexStore::pending(int limit, const Allowed& allowed) {
  return workList(
      "SELECT rowid, key, uri, kind, source, folder, modified FROM photos WHERE vec IS NULL AND failed = 0 "
      "ORDER BY taken DESC LIMIT ? OFFSET ?",
      limit, allowed);
}

std::vector<PendingPhoto> PhotoIndexStore::placeless(int limit, const Allowed& allowed) {
  return workList(
      "SELECT rowid, key, uri, kind, source, folder, modified FROM photos WHERE place IS NULL "
      "ORDER BY taken DESC LIMIT ? OFFSET ?",
      limit, allowed);
}

void PhotoIndexStore::store(const std::vector<Vector>& items) {
  if (items.empty()) return;
  SqliteStatement update(db_->handle(),
                         "UPDATE photos SET seq = ?, scale = ?, code = ?, vec = ?, failed = 0 "
                         "WHERE rowid = ? AND key = ? AND modified = ?");
  SqliteDb::Transaction transaction(*db_);
  std::int64_t n = 0;
  {
    SqliteStatement highest(db_->handle(), kHighestSeq);
    if (highest.step() && !highest.isNull(0)) n = highest.integer(0);
  }
  // Deleted rows can take the highest number with them: if 5 was handed out and its row is gone,
  // the table may say 4, but the next vector still gets 6.
  n = std::max(n, highestSeq_);
  for (const Vector& item : items) {
    const PackedVector p = pack(item.unit);
    ++n;
    update.reset();
    update.bind(1, n).bind(2, p.scale);
    update.bindBlob(3, p.signs.data(), static_cast<int>(p.signs.size()));
    update.bindBlob(4, p.codes.data(), static_cast<int>(p.codes.size()));
    bindRow(update, 5, item.row);
    update.run();
    if (db_->changes() == 0) --n;  // dropped: the number goes to the next
  }
  transaction.commit();
  // Set only after the commit, so a failed write leaves the old value along with the old rows.
  highestSeq_ = n;
}

// The mark takes the row off the pending list until merge finds the file changed or store writes a
// vector to it.
void PhotoIndexStore::fail(const IndexRow& row) {
  SqliteStatement statement(db_->handle(), "UPDATE photos SET failed = 1 WHERE rowid = ? AND key = ? AND modified = ?");
  bindRow(statement, 1, row);
  statement.run();
}

void PhotoIndexStore::setPlaces(const std::vector<Place>& places) {
  if (places.empty()) return;
  SqliteStatement update(db_->handle(), "UPDATE photos SET place = ? WHERE rowid = ? AND key = ? AND modified = ?");
  SqliteDb::Transaction transaction(*db_);
  for (const auto& [row, place] : places) {
    update.reset();
    update.bind(1, place);
    bindRow(update, 2, row);
    update.run();
  }
  transaction.commit();
}

std::map<QString, QString> PhotoIndexStore::places() {
  std::map<QString, QString> answer;
  SqliteStatement statement(db_->handle(), "SELECT key, place FROM photos WHERE place IS NOT NULL");
  while (statement.step()) answer[statement.text(0)] = statement.text(1);
  return answer;
}

// SQL groups by source, so `allowed` is asked once per group and not per photo. The first number
// counts failures as handled: 7 indexed and 1 failed of 10 give {8, 10, 1}.
IndexCounts PhotoIndexStore::counts(const Allowed& allowed) {
  auto sum = [&](const char* sql) {
    SqliteStatement statement(db_->handle(), sql);
    int n = 0;
    while (statement.step())
      if (allowed(statement.text(0))) n += static_cast<int>(statement.integer(1));
    return n;
  };
  const int failed = sum("SELECT source, COUNT(*) AS n FROM photos WHERE failed = 1 GROUP BY source");
  const int indexed = sum("SELECT source, COUNT(*) AS n FROM photos WHERE seq IS NOT NULL GROUP BY source");
  const int total = sum("SELECT source, COUNT(*) AS n FROM photos  GROUP BY source");
  return {indexed + failed, total, failed};
}

// Pages times page size, for example 100 pages of 4096 bytes make 409600. Free pages inside the
// file count; the write-ahead log does not.
std::int64_t PhotoIndexStore::bytes() {
  const auto pages = db_->integer("PRAGMA page_count");
  const auto size = db_->integer("PRAGMA page_size");
  if (!pages || !size) throw SqliteError("the database does not tell its size");
  return *pages * *size;
}

// Deleting only frees pages inside the file; VACUUM gives them back, and it cannot run inside a
// transaction. highestSeq_ stays, so numbering goes on from where it was.
void PhotoIndexStore::clear() {
  db_->exec("DELETE FROM photos");
  db_->exec("VACUUM");
}

void PhotoIndexStore::close() { db_->close(); }

}  // namespace kelvo
