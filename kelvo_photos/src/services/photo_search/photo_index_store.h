// The photo index in one SQLite database ("photo_search/index.db"): a row
// per media file a scan offered, its packed vector once embedded, a failure
// mark, and its place. Used by the index worker's thread only, one
// operation at a time; every operation is synchronous and throws
// SqliteError with SQLite's message. Multi-row writes run in one
// transaction and leave the database as it was when they fail.
#pragma once

#include "services/photo_search/photo_search_types.h"
#include "services/sqlite_db.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kelvo {

class PhotoIndexStore {
 public:
  static constexpr int kSchemaVersion = 2;

  using Allowed = std::function<bool(const QString& source)>;

  struct Vector {
    std::int64_t rowid = 0;
    std::vector<float> unit;
  };

  // Opens or creates the database, switches it to write-ahead logging and
  // brings its schema to the current version.
  static std::unique_ptr<PhotoIndexStore> open(const QString& path);

  // Inserts new items and resets those whose file changed; answers how many.
  int merge(const QString& source, std::int64_t seen, const std::vector<IndexItem>& items);
  // Deletes the source's rows a scan stamped `seen` no longer found.
  int sweep(const QString& source, std::int64_t seen);
  int dropSource(const QString& source);
  void remove(const std::vector<QString>& keys);
  // Rows waiting for a vector / without a place, newest taken first.
  std::vector<PendingPhoto> pending(int limit, const Allowed& allowed);
  std::vector<PendingPhoto> placeless(int limit, const Allowed& allowed);
  // Packs and stores each vector. Sequence numbers never fall while the
  // store is open: each is above every number handed out before, even when
  // the rows that held them have gone, so a searcher reading above the
  // highest number it has seen finds every new vector.
  void store(const std::vector<Vector>& items);
  void fail(std::int64_t rowid);
  void setPlaces(const std::vector<std::pair<std::int64_t, QString>>& places);
  std::map<QString, QString> places();
  IndexCounts counts(const Allowed& allowed);
  std::int64_t bytes();
  void clear();
  void close();

  // The connection, for the searcher's reads on the same thread.
  SqliteDb& db() { return *db_; }
  // Another connection to the same file that only reads, for the searcher's
  // reads on its own threads while this one waits; nothing for a database
  // held in memory. It sees what this connection committed.
  std::unique_ptr<SqliteDb> openReader() const;

 private:
  explicit PhotoIndexStore(std::unique_ptr<SqliteDb> db) : db_(std::move(db)) {}
  void migrate();
  std::vector<PendingPhoto> workList(const char* sql, int limit, const Allowed& allowed);
  int changed(const char* sql, const QString& source, const std::int64_t* seen);

  std::unique_ptr<SqliteDb> db_;
  std::int64_t highestSeq_ = 0;
};

}  // namespace kelvo
