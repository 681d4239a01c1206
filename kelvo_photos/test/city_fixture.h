// A small city list written by a test: a database with countries, regions
// and places, cut into two pieces beside its manifest.
#pragma once

#include "services/places/city_store.h"

#include <QString>

#include <vector>

namespace kelvo::testing {

struct FixtureCity {
  const char* name;
  double latitude;
  double longitude;
  int size;
  int region;  // 1: Île-de-France, France; 2: Kanto, Japan; 9: not listed
};

// Writes the list into `assets` (cities.json and its pieces) under `version`.
void writeCityList(const QString& assets, const std::vector<FixtureCity>& cities, const QString& version = QStringLiteral("1"));

}  // namespace kelvo::testing
