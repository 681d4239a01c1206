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
    IndexRow row;
    std::vector<float> unit;
  };
  using Place = std::pair<IndexRow, QString>;

  // Opens or creates the database, switches it to write-ahead logging and
  // brings its schema to the current version.
  static std::unique_ptr<PhotoIndexStore> open(const QString& path);

  // Inserts new items and resets those whose file changed; answers how many.
  int merge(const QString& source, std::int64_t seen, const std::vector<IndexItem>& items);
  // Rows a sweep keeps although its scan did not offer them: the photos
  // still stored but out of reach this time, by key, and everything below
  // folders that could not be listed.
  struct Kept {
    std::vector<QString> keys;
    std::vector<QString> folders;
  };
  // Deletes the source's rows a scan stamped `seen` no longer found.
  int sweep(const QString& source, std::int64_t seen, const Kept& kept = {});
  int dropSource(const QString& source);
  void remove(const std::vector<QString>& keys);
  // Deletes the rows whose files were found gone, each only while it is
  // still the row that was read.
  void removeGone(const std::vector<IndexRow>& rows);
  // Rows waiting for a vector / without a place, newest taken first.
  std::vector<PendingPhoto> pending(int limit, const Allowed& allowed);
  std::vector<PendingPhoto> placeless(int limit, const Allowed& allowed);
  // The write-backs of work answers: each lands only on a row that still
  // holds the key and change time it was read with, and is dropped
  // otherwise (the photo it was for has gone or changed).
  //
  // Packs and stores each vector. Sequence numbers never fall while the
  // store is open: each is above every number handed out before, even when
  // the rows that held them have gone, so a searcher reading above the
  // highest number it has seen finds every new vector.
  void store(const std::vector<Vector>& items);
  void fail(const IndexRow& row);
  void setPlaces(const std::vector<Place>& places);
  std::map<QString, QString> places();
  IndexCounts counts(const Allowed& allowed);
  std::int64_t bytes();
  void clear();
  void close();

  // The connection, for the searcher's reads on the same thread.
  SqliteDb& db() { return *db_; }

 private:
  explicit PhotoIndexStore(std::unique_ptr<SqliteDb> db) : db_(std::move(db)) {}
  void migrate();
  std::vector<PendingPhoto> workList(const char* sql, int limit, const Allowed& allowed);
  int changed(const char* sql, const QString& source, const std::int64_t* seen);

  std::unique_ptr<SqliteDb> db_;
  std::int64_t highestSeq_ = 0;
};

}  // namespace kelvo
