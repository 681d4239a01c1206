/*
 * Builds a small SQLite city list from a test's cities, reads the finished file back as bytes,
 * cuts it into two pieces and writes a manifest naming them. Joining the pieces in order gives the
 * database again.
 */
#include "city_fixture.h"

#include "services/sqlite_db.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cmath>

namespace kelvo::testing {

void writeCityList(const QString& assets, const std::vector<FixtureCity>& cities, const QString& version) {
  QDir().mkpath(assets);
  const QString whole = QDir(assets).filePath(QStringLiteral("whole.db"));
  // A leftover file would already hold the tables and make CREATE TABLE fail.
  QFile::remove(whole);
  {
    // The block closes the database before its file is read below.
    SqliteDb db(whole);
    db.exec("CREATE TABLE countries (id INTEGER PRIMARY KEY, name TEXT)");
    db.exec("CREATE TABLE regions (id INTEGER PRIMARY KEY, country INTEGER, name TEXT)");
    db.exec("CREATE TABLE places (cell INTEGER, dlat INTEGER, dlon INTEGER, name TEXT, region INTEGER, size INTEGER)");
    db.exec("CREATE INDEX places_cell ON places (cell)");
    db.exec("INSERT INTO countries VALUES (1, 'France'), (2, 'Japan')");
    db.exec("INSERT INTO regions VALUES (1, 1, 'Île-de-France'), (2, 2, 'Kanto'), (3, 7, 'Nowhere')");
    SqliteDb::Transaction transaction(db);
    SqliteStatement insert(db.handle(), "INSERT INTO places VALUES (?, ?, ?, ?, ?, ?)");
    for (const FixtureCity& c : cities) {
      // Ten-thousandths of a degree from the south pole, split into a 0.1 degree row and a
      // remainder: 48.8566 gives 1388566, row 1388 and dlat 566. With longitude 2.3522 (column
      // 1823) the cell is 1388 * 3600 + 1823 = 4998623.
      const std::int64_t p = std::llround((c.latitude + 90) * 10000);
      // The remainder wraps 180 to column 0, the same meridian as -180.
      std::int64_t q = std::llround((c.longitude + 180) * 10000) % 3600000;
      if (q < 0) q += 3600000;
      // SQLite takes new bindings only after a run statement is reset.
      insert.reset();
      insert.bind(1, (p / 1000) * 3600 + q / 1000).bind(2, p % 1000).bind(3, q % 1000);
      insert.bind(4, QString::fromUtf8(c.name)).bind(5, c.region).bind(6, c.size);
      insert.run();
    }
    transaction.commit();
  }
  QFile in(whole);
  in.open(QIODevice::ReadOnly);
  const QByteArray bytes = in.readAll();
  in.close();
  QFile::remove(whole);
  const qsizetype half = bytes.size() / 2;
  const QStringList pieces{QStringLiteral("cities-%1.a").arg(version), QStringLiteral("cities-%1.b").arg(version)};
  for (int i = 0; i < 2; ++i) {
    QFile piece(QDir(assets).filePath(pieces[i]));
    piece.open(QIODevice::WriteOnly | QIODevice::Truncate);
    piece.write(i == 0 ? bytes.left(half) : bytes.mid(half));
  }
  // The length of both pieces together, by which a list rewritten under the same version can be
  // told from the earlier one.
  nlohmann::ordered_json manifest = {{"version", version.toStdString()},
                                     {"bytes", bytes.size()},
                                     {"pieces", {pieces[0].toStdString(), pieces[1].toStdString()}}};
  QFile file(QDir(assets).filePath(QStringLiteral("cities.json")));
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(QByteArray::fromStdString(manifest.dump()));
}

}  // namespace kelvo::testing
