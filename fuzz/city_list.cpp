// The city list of the places: its manifest ("cities.json") and the
// database its pieces assemble. The input up to its first NUL byte is the
// manifest; the rest is the piece "cities.db" (a manifest naming it and
// giving its length opens it as the database).
#include "fuzz_support.h"

#include "services/places/city_store.h"

#include <algorithm>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = kelvo::fuzz::bytesOf(data, size);
  const qsizetype cut = input.indexOf('\0');
  kelvo::fuzz::removeAll(QStringLiteral("cities"));
  kelvo::fuzz::writeFile(QStringLiteral("cities/assets/cities.json"), cut < 0 ? input : input.left(cut));
  kelvo::fuzz::writeFile(QStringLiteral("cities/assets/cities.db"), cut < 0 ? QByteArray() : input.mid(cut + 1));
  kelvo::CitySources sources;
  sources.assetsFolder = kelvo::fuzz::folder() + QStringLiteral("/cities/assets");
  sources.placesFolder = kelvo::fuzz::folder() + QStringLiteral("/cities/places");
  try {
    std::unique_ptr<kelvo::CityStore> store = kelvo::CityStore::open(sources);
    for (const auto& [latitude, longitude] : {std::pair{48.8566, 2.3522}, std::pair{35.6895, 139.6917}, std::pair{-90.0, 180.0}}) {
      if (const std::optional<kelvo::City> city = store->nearest(latitude, longitude)) (void)city->label();
      (void)store->at(latitude, longitude);
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
