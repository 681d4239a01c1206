/*
 * Builds a SQLite city list from asset pieces and answers coordinate lookups from it. open() reads
 * the manifest, joins the pieces when the database is absent, of the wrong length or to be remade,
 * checks its pages, loads region and country names into memory and prepares the statements that
 * nearest() and at() reuse. Places lie in cells of 0.1 degree numbered row * 3600 + column, with
 * offsets inside a cell in ten-thousandths of a degree, so a lookup reads ranges of cell numbers.
 */
#include "services/places/city_store.h"

#include "app_folders.h"
#include "debug_log.h"
#include "engine_binding.h"
#include "json_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kelvo {
namespace {

constexpr int kRows = 1800;
constexpr int kColumns = 3600;
// The height of one 0.1 degree row, a tenth of kDegreeKm; the two must change together.
constexpr double kRowKm = 11.12;
constexpr double kDegreeKm = 111.2;
constexpr std::int64_t kManifestLimit = 1 << 20;

struct Manifest {
  QString version;
  std::int64_t bytes = 0;
  QStringList pieces;
};

std::runtime_error failure(const QString& text) { return std::runtime_error(text.toStdString()); }

Manifest readManifest(const QString& path) {
  const JsonRead read = readJsonFile(path, kManifestLimit);
  if (read.status == JsonReadStatus::missing) throw failure(QStringLiteral("%1 is missing").arg(path));
  if (read.status != JsonReadStatus::ok) throw failure(QStringLiteral("%1: %2").arg(path, read.error));
  const Json& root = read.value;
  Manifest m;
  const std::optional<QString> version = jsonString(root, "version");
  const std::optional<std::int64_t> bytes = jsonInteger(root, "bytes");
  if (!version || !bytes || !root.contains("pieces") || !root["pieces"].is_array())
    throw failure(QStringLiteral("%1 is not a city list manifest").arg(path));
  m.version = *version;
  m.bytes = *bytes;
  for (const Json& piece : root["pieces"]) {
    if (!piece.is_string()) throw failure(QStringLiteral("%1 names a piece that is not a text").arg(path));
    const QString name = QString::fromStdString(piece.get<std::string>());
    // Pieces lie in the assets folder itself.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
        name == QLatin1String("."))
      throw failure(QStringLiteral("%1 names the piece \"%2\" outside its folder").arg(path, name));
    // The manifest's order is kept, because assemble() joins the bytes in this order.
    m.pieces << name;
  }
  // The version becomes part of a file name.
  if (m.version.isEmpty() || m.version.contains(QLatin1Char('/')) || m.version.contains(QLatin1Char('\\')) ||
      m.version.contains(QLatin1String("..")))
    throw failure(QStringLiteral("%1 has an unusable version").arg(path));
  return m;
}

// Joins the pieces into "<database>.part", then renames it onto the database.
void assemble(const QString& assets, const Manifest& manifest, const QString& database) {
  const QString part = database + QStringLiteral(".part");
  QFile out(part);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw failure(QStringLiteral("%1 cannot be written: %2").arg(part, out.errorString()));
  for (const QString& name : manifest.pieces) {
    QFile in(QDir(assets).filePath(name));
    if (!in.open(QIODevice::ReadOnly)) throw failure(QStringLiteral("the piece %1 cannot be read: %2").arg(name, in.errorString()));
    // Copied in chunks of at most 1 MiB, so a large piece is not held in memory whole.
    while (!in.atEnd()) {
      const QByteArray chunk = in.read(1 << 20);
      if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
        throw failure(QStringLiteral("the piece %1 cannot be read: %2").arg(name, in.errorString()));
      if (out.write(chunk) != chunk.size()) throw failure(QStringLiteral("%1 cannot be written: %2").arg(part, out.errorString()));
    }
  }
  // Brings out errors of buffered writes while the old database is still in place.
  if (!out.flush()) throw failure(QStringLiteral("%1 cannot be written: %2").arg(part, out.errorString()));
  out.close();
  // QFile::rename does not overwrite, so the old file has to go first. If the run stops between
  // the two steps, the next open() finds no database and assembles it again.
  if (QFile::exists(database) && !QFile::remove(database)) throw failure(QStringLiteral("%1 cannot be replaced").arg(database));
  if (!QFile::rename(part, database)) throw failure(QStringLiteral("%1 cannot be renamed").arg(part));
}

// Deletes every other file directly in the folder, such as databases of other versions, so nothing
// else can be kept there. A file that cannot be removed is passed over.
void removeOthers(const QString& folder, const QString& keep) {
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& file : files)
    if (file.absoluteFilePath() != QFileInfo(keep).absoluteFilePath()) QFile::remove(file.absoluteFilePath());
}

}  // namespace

// The radius in km within which a city claims a point. Size works as a power of two, so two steps
// more double the reach: size 10 gives about 0.6 km and size 20 about 19.4 km, and from size 21
// the cap of 25 km holds.
double City::reach() const {
  if (size <= 0) return 0;
  return std::clamp(0.6 * std::sqrt(std::pow(2.0, size) / 1000), 0.0, 25.0);
}

// A region named like the city is left out, so Berlin in the region Berlin reads "Berlin,
// Germany".
QString City::label() const {
  QStringList parts{name};
  if (!region.isEmpty() && region != name) parts << region;
  if (!country.isEmpty()) parts << country;
  return parts.join(QStringLiteral(", "));
}

CitySources CitySources::standard() {
  CitySources sources;
  if (EngineBinding::context())
    sources.assetsFolder =
        QDir(EngineBinding::context()->assetsFolder()).filePath(QStringLiteral("packages/kelvo_photos/assets/places"));
  sources.placesFolder = AppFolders::join(AppFolders::applicationSupportPath(), QStringLiteral("places"));
  return sources;
}

// Latitude 48.85 falls in row 1388. Latitude 90 would give row 1800 and is clamped to the last
// one, 1799.
int CityStore::rowOf(double latitude) {
  return std::clamp(static_cast<int>(std::floor((latitude + 90) * 10)), 0, kRows - 1);
}

// Longitude wraps where latitude clamps: 180 gives column 0, and -180.05 gives -1, which becomes
// 3599.
int CityStore::columnOf(double longitude) {
  const int column = static_cast<int>(std::floor((longitude + 180) * 10)) % kColumns;
  return column < 0 ? column + kColumns : column;
}

CityStore::CityStore(std::unique_ptr<SqliteDb> db) : db_(std::move(db)) {}

std::unique_ptr<CityStore> CityStore::open(const CitySources& sources, bool assembleAgain) {
  const Manifest manifest = readManifest(QDir(sources.assetsFolder).filePath(QStringLiteral("cities.json")));
  if (!QDir().mkpath(sources.placesFolder)) throw failure(QStringLiteral("the folder %1 cannot be made").arg(sources.placesFolder));
  const QString database = AppFolders::join(sources.placesFolder, QStringLiteral("cities-%1.db").arg(manifest.version));
  const auto assembleOut = [&] {
    try {
      assemble(sources.assetsFolder, manifest, database);
    } catch (...) {
      QFile::remove(database + QStringLiteral(".part"));
      throw;
    }
    // Runs only after the new database is in place, so a failed assembly leaves the folder's other
    // files alone.
    removeOthers(sources.placesFolder, database);
  };
  const QFileInfo existing(database);
  // Comparing the length finds a file that was cut short without reading it; damage that keeps the
  // length is left to checkPages().
  const bool assembled = assembleAgain || !existing.exists() || existing.size() != manifest.bytes;
  if (assembled) assembleOut();

  auto db = std::make_unique<SqliteDb>(database, SqliteDb::Mode::readOnly);
  try {
    db->checkPages();
  } catch (const SqliteError& error) {
    // Damaged in place, at its length: put together again from the pieces.
    if (!error.damaged() || assembled) throw;
    debugLog("cities", QStringLiteral("the city list is damaged and is put together again: ") + QString::fromUtf8(error.what()));
    // Closes the damaged file before assembleOut() removes and replaces it.
    db.reset();
    assembleOut();
    db = std::make_unique<SqliteDb>(database, SqliteDb::Mode::readOnly);
    db->checkPages();
  }
  // Needed only while the regions are read: each region keeps its country's name, so a lookup
  // needs no join. An unknown country id leaves that name empty.
  QHash<std::int64_t, QString> countries;
  {
    SqliteStatement rows(db->handle(), "SELECT id, name FROM countries");
    while (rows.step()) countries.insert(rows.integer(0), rows.text(1));
  }
  std::unique_ptr<CityStore> store(new CityStore(std::move(db)));
  {
    SqliteStatement rows(store->db_->handle(), "SELECT id, country, name FROM regions");
    while (rows.step()) store->regions_.insert(rows.integer(0), {rows.text(2), countries.value(rows.integer(1))});
  }
  store->inCells_ = std::make_unique<SqliteStatement>(
      store->db_->handle(), "SELECT cell, dlat, dlon, name, region, size FROM places WHERE cell BETWEEN ? AND ?");
  store->exact_ = std::make_unique<SqliteStatement>(
      store->db_->handle(),
      "SELECT cell, dlat, dlon, name, region, size FROM places WHERE cell = ? AND dlat = ? AND dlon = ? LIMIT 1");
  return store;
}

// The statement must stand on a row with the six columns in the order both queries select. Cell
// 4998623 is row 1388 and column 1823; with offsets 566 and 522 that gives latitude 1388566 /
// 10000 - 90 = 48.8566 and longitude 1823522 / 10000 - 180 = 2.3522. An unknown region id leaves
// region and country empty.
City CityStore::cityOf(const SqliteStatement& row) const {
  const std::int64_t cell = row.integer(0);
  const std::int64_t r = cell / kColumns;
  const std::int64_t c = cell % kColumns;
  City city;
  const auto region = regions_.constFind(row.integer(4));
  if (region != regions_.constEnd()) {
    city.region = region->first;
    city.country = region->second;
  }
  city.name = row.text(3);
  city.size = static_cast<int>(row.integer(5));
  city.latitude = static_cast<double>(r * 1000 + row.integer(1)) / 10000 - 90;
  city.longitude = static_cast<double>(c * 1000 + row.integer(2)) / 10000 - 180;
  return city;
}

// Prefers the biggest city whose reach covers the point and falls back to the nearest one. With a
// limit of 25 km, a size 20 city 10 km away wins over a village at 2 km, since its reach is about
// 19.4 km.
std::optional<City> CityStore::nearest(double latitude, double longitude, double withinKm) {
  const double cosine = std::cos(std::numbers::pi * latitude / 180);
  // Columns narrow with the cosine of the latitude; the lower bound keeps the division for w away
  // from zero near the poles.
  const double e = std::clamp(std::abs(cosine), 0.02, 1.0);
  // For 25 km this is 3 rows either way; at latitude 60, where a column is 5.56 km wide, w is 5.
  const int h = static_cast<int>(std::ceil(withinKm / kRowKm));
  const int w = std::clamp(static_cast<int>(std::ceil(withinKm / (e * kRowKm))), 1, 1800);
  const int r0 = rowOf(latitude);
  const int c0 = columnOf(longitude);
  const int low = c0 - w;
  const int high = c0 + w;
  // The columns are split where they pass longitude 180: column 2 with w = 5 reads 3597 to 3599
  // and then 0 to 7. At w = 1800 one column can be read twice, which changes nothing because the
  // comparisons below are strict.
  std::vector<std::pair<int, int>> ranges;
  if (low < 0) ranges.emplace_back(low + kColumns, kColumns - 1);
  ranges.emplace_back(std::max(low, 0), std::min(high, kColumns - 1));
  if (high > kColumns - 1) ranges.emplace_back(0, high - kColumns);

  double best = withinKm;
  std::optional<City> nearest;
  std::optional<City> biggest;
  double biggestDistance = 0;
  for (int row = r0 - h; row <= r0 + h; ++row) {
    if (row < 0 || row > kRows - 1) continue;
    for (const auto& [a, b] : ranges) {
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      inCells_->reset();
      inCells_->bind(1, static_cast<std::int64_t>(row) * kColumns + a).bind(2, static_cast<std::int64_t>(row) * kColumns + b);
      while (inCells_->step()) {
        // The distance comes from the row's numbers; a City is made only for places in range.
        const std::int64_t cell = inCells_->integer(0);
        const double cityLat = static_cast<double>((cell / kColumns) * 1000 + inCells_->integer(1)) / 10000 - 90;
        const double cityLon = static_cast<double>((cell % kColumns) * 1000 + inCells_->integer(2)) / 10000 - 180;
        const double dLat = cityLat - latitude;
        double dLon = std::abs(cityLon - longitude);
        // Takes the short way round: 179.9 and -179.9 are 0.2 degrees apart, not 359.8.
        if (dLon > 180) dLon = 360 - dLon;
        // A flat approximation that scales longitude by the cosine at the query point, so 0.1
        // degree of longitude at latitude 60 counts as 5.56 km.
        const double distance = std::sqrt(dLat * dLat + (dLon * std::abs(cosine)) * (dLon * std::abs(cosine))) * kDegreeKm;
        if (distance > withinKm) continue;
        const bool closer = distance < best;
        const int size = static_cast<int>(inCells_->integer(5));
        City probe;
        probe.size = size;
        // Among covering cities of one size, the nearer wins.
        const bool covers = distance <= probe.reach() &&
                            (!biggest || biggest->size < size || (biggest->size == size && distance < biggestDistance));
        if (!closer && !covers) continue;
        City city = cityOf(*inCells_);
        if (closer) {
          best = distance;
          // Copied here, because the same city may be moved into biggest just below.
          nearest = city;
        }
        if (covers) {
          biggest = std::move(city);
          biggestDistance = distance;
        }
      }
    }
  }
  return biggest ? biggest : nearest;
}

// Finds a place by its exact stored position, to a ten-thousandth of a degree. For 48.8566,
// 2.3522, p is 1388566 and q is 1823522, which split into cell 1388 * 3600 + 1823 and offsets 566
// and 522, the reverse of cityOf(). Rounding rather than truncating absorbs the floating-point
// error in coordinates that cityOf() produced.
std::optional<City> CityStore::at(double latitude, double longitude) {
  const std::int64_t p = std::llround((latitude + 90) * 1000 * 10);
  std::int64_t q = std::llround((longitude + 180) * 1000 * 10) % 3600000;
  // The remainder keeps the sign of its operand, so a longitude below -180 has to be brought back
  // into range.
  if (q < 0) q += 3600000;
  exact_->reset();
  exact_->bind(1, (p / 1000) * kColumns + q / 1000).bind(2, p % 1000).bind(3, q % 1000);
  if (!exact_->step()) return std::nullopt;
  return cityOf(*exact_);
}

}  // namespace kelvo
