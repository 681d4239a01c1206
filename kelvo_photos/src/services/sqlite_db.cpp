#include "services/sqlite_db.h"

#include <sqlite3.h>

namespace kelvo {
namespace {

// SQLite counts every allocation under one lock of the whole process unless
// told otherwise, and this build of it has no per-connection allocator in
// front: connections that read side by side on several threads would wait
// on that lock. Nothing here reads those counts. Told once, before the
// first connection; when SQLite is already in use it refuses and counts on.
void stopCountingAllocations() {
  static const bool told = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)told;
}

// How long a statement waits for another connection's lock (another copy's,
// a backup tool's) before it fails with "database is locked".
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

bool SqliteError::damaged() const { return code() == SQLITE_CORRUPT || code() == SQLITE_NOTADB; }

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
  if (db_ == nullptr) throw SqliteError("the database is closed");
  check(sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::check(int code) const {
  if (code != SQLITE_OK) throw SqliteError(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  check(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
  check(sqlite3_bind_double(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  check(sqlite3_bind_text(statement_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
  return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const void* data, int size) {
  // A zero-length blob is still a blob, never NULL.
  static const char empty = 0;
  check(sqlite3_bind_blob(statement_, index, size > 0 ? data : &empty, size, SQLITE_TRANSIENT));
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  check(sqlite3_bind_null(statement_, index));
  return *this;
}

bool SqliteStatement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  throw SqliteError(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

void SqliteStatement::run() {
  while (step()) {
  }
}

void SqliteStatement::reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }
double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

QString SqliteStatement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return QString::fromUtf8(data, sqlite3_column_bytes(statement_, column));
}

QByteArray SqliteStatement::blob(int column) const {
  int size = 0;
  const std::uint8_t* data = blobData(column, &size);
  return QByteArray(reinterpret_cast<const char*>(data), size);
}

const std::uint8_t* SqliteStatement::blobData(int column, int* size) const {
  const void* data = sqlite3_column_blob(statement_, column);
  *size = sqlite3_column_bytes(statement_, column);
  return static_cast<const std::uint8_t*>(data);
}

SqliteDb::SqliteDb(const QString& path, Mode mode) {
  stopCountingAllocations();
  const int flags = mode == Mode::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int code = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    const int extended = db_ ? sqlite3_extended_errcode(db_) : code;
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(message, extended);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

SqliteDb::~SqliteDb() { close(); }

void SqliteDb::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteDb::exec(const char* sql) {
  if (db_ == nullptr) throw SqliteError("the database is closed");
  char* error = nullptr;
  if (const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &error); code != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw SqliteError(message, sqlite3_extended_errcode(db_));
  }
}

std::optional<std::int64_t> SqliteDb::integer(const char* sql) {
  SqliteStatement statement(db_, sql);
  if (!statement.step()) return std::nullopt;
  return statement.integer(0);
}

QString SqliteDb::fileName() const {
  const char* name = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
  return name ? QString::fromUtf8(name) : QString();
}

void SqliteDb::checkPages() {
  SqliteStatement check(db_, "PRAGMA quick_check(1)");
  const QString answer = check.step() ? check.text(0) : QStringLiteral("no answer");
  if (answer != QLatin1String("ok"))
    throw SqliteError("the database is damaged: " + answer.toStdString(), SQLITE_CORRUPT);
}

std::int64_t SqliteDb::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

// Every transaction here writes: taking the write lock at its start lets it
// wait out another connection's lock. A transaction that read first would
// fail at once when it came to write, since waiting then could deadlock.
SqliteDb::Transaction::Transaction(SqliteDb& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

SqliteDb::Transaction::~Transaction() {
  if (!open_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (...) {
    // The connection reports the first failure; a failed rollback adds nothing.
  }
}

void SqliteDb::Transaction::commit() {
  db_.exec("COMMIT");
  open_ = false;
}

}  // namespace kelvo
