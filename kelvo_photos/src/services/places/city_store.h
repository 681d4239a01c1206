// The offline city list: an SQLite database shipped as asset pieces,
// assembled once into the "places" folder of application support and
// opened read-only, with its two lookups over a grid of 0.1-degree cells
// (1800 rows from the south pole, 3600 columns from the antimeridian).
#pragma once

#include "services/sqlite_db.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace kelvo {

// One place of the list.
struct City {
  QString name;
  QString region;   // empty when not listed
  QString country;  // empty when not listed
  double latitude = 0;
  double longitude = 0;
  int size = 0;  // size class

  // The distance in km within which the city wins over nearer, smaller places.
  double reach() const;
  // "name, region, country", leaving out an empty part and a region equal to the name.
  QString label() const;
};

// Where the list comes from and where it is assembled.
struct CitySources {
  QString assetsFolder;  // holds "cities.json" and the pieces
  QString placesFolder;  // the "places" folder of application support

  // The engine's "packages/kelvo_photos/assets/places" and application support's "places".
  static CitySources standard();
};

class CityStore {
 public:
  static constexpr double kDefaultWithinKm = 30;

  // Assembles the database when missing, of another length or damaged
  // (every page is read), or always with `assembleAgain`; opens it
  // read-only and reads its regions. Throws std::runtime_error with why.
  static std::unique_ptr<CityStore> open(const CitySources& sources, bool assembleAgain = false);

  // The city that wins around a point within `withinKm`: the biggest one
  // whose reach covers the point, else the nearest, else none. Both lookups
  // throw SqliteError when the file cannot be read.
  std::optional<City> nearest(double latitude, double longitude, double withinKm = kDefaultWithinKm);
  // The city stored exactly at a point (to 1/10000 degree), or none.
  std::optional<City> at(double latitude, double longitude);

  static int rowOf(double latitude);
  static int columnOf(double longitude);

 private:
  explicit CityStore(std::unique_ptr<SqliteDb> db);
  City cityOf(const SqliteStatement& row) const;

  std::unique_ptr<SqliteDb> db_;
  std::unique_ptr<SqliteStatement> inCells_;
  std::unique_ptr<SqliteStatement> exact_;
  QHash<std::int64_t, std::pair<QString, QString>> regions_;
};

}  // namespace kelvo
