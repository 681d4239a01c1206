// A thin layer over the SQLite C interface: a connection, prepared
// statements with typed binding, and a transaction that rolls back unless
// committed. Every failure throws SqliteError with SQLite's message.
// A connection is used by one thread at a time.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvo {

class SqliteError : public std::runtime_error {
 public:
  explicit SqliteError(const std::string& message, int code = 1) : std::runtime_error(message), code_(code) {}
  // SQLite's primary result code (SQLITE_CORRUPT, SQLITE_BUSY, ...).
  int code() const { return code_ & 0xFF; }
  // Whether SQLite found the file damaged or no database at all.
  bool damaged() const;

 private:
  int code_;
};

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters count from 1, bound by type: integers, reals, texts, blobs.
  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  SqliteStatement& bind(int index, double value);
  SqliteStatement& bind(int index, const QString& value);
  SqliteStatement& bindBlob(int index, const void* data, int size);
  SqliteStatement& bindNull(int index);

  // Steps once; true while a row is there.
  bool step();
  // Runs to its end.
  void run();
  // Ready to run again with new bindings.
  void reset();

  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  QString text(int column) const;
  QByteArray blob(int column) const;
  // A blob's bytes in place, valid until the next step, and its length.
  const std::uint8_t* blobData(int column, int* size) const;

 private:
  void check(int code) const;
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

class SqliteDb {
 public:
  enum class Mode { readWrite, readOnly };
  // Opens read-write, creating the file when missing, or read-only.
  explicit SqliteDb(const QString& path, Mode mode = Mode::readWrite);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  void exec(const char* sql);
  // The first column of the first row, or nothing without a row.
  std::optional<std::int64_t> integer(const char* sql);
  // Rows changed by the last statement.
  std::int64_t changes() const;
  // Reads every page of the file and checks each tree's shape (not that the
  // indexes match their tables); throws SqliteError, damaged(), with the
  // first fault found.
  void checkPages();
  void close();
  sqlite3* handle() const { return db_; }
  // The database file's path, or empty for a database held in memory.
  QString fileName() const;

  // BEGIN IMMEDIATE now (a write transaction); ROLLBACK when it goes without
  // commit().
  class Transaction {
   public:
    explicit Transaction(SqliteDb& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

   private:
    SqliteDb& db_;
    bool open_ = true;
  };

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace kelvo
