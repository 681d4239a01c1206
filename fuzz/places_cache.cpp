// The places kept between runs ("camera_places_v2.json"): the cache read
// as a locate loads it, and the place of every entry it names resolved.
#include "fuzz_support.h"

#include "json_files.h"
#include "services/places/city_index.h"
#include "services/places/media_places.h"
#include "services/places/places.h"

#include <qcoro/qcorotask.h>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The initialiser runs once per process, on the first input, so the city index is already
  // replaced when the first locate starts.
  static const bool noCities = [] {
    kelvo::CitySources sources{kelvo::fuzz::folder() + QStringLiteral("/no-cities"), kelvo::fuzz::folder() + QStringLiteral("/places")};
    kelvo::CityIndex::replaceInstanceForTesting(std::make_unique<kelvo::CityIndex>(sources));
    return true;
  }();
  (void)noCities;
  const QString path = kelvo::fuzz::writeFile(QStringLiteral("camera_places_v2.json"), kelvo::fuzz::bytesOf(data, size));
  kelvo::MediaPlaces places(path);
  // Waiting for the task to finish means the lookups below see the cache only after the locate has
  // run.
  QCoro::Task<void> locating = places.locate({});
  QCoro::waitFor(locating);
  const std::optional<kelvo::Json> cache = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  // Only an object has ids to look up: [1,2] stops here, while {"x":1} goes on to ask for the
  // place of "x".
  if (!cache || !cache->is_object()) return 0;
  for (const auto& [id, value] : cache->items()) {
    (void)value;
    if (const std::optional<QString> place = places.placeOf(QString::fromStdString(id))) (void)kelvo::Places::label(*place);
  }
  return 0;
}
