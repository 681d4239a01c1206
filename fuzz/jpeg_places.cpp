// The GPS position in a JPEG's EXIF block, as the places read it from the
// head of a photo file, and the key it gives resolved and labelled.
#include "fuzz_support.h"

#include "services/places/media_places.h"
#include "services/places/places.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString key = kelvo::MediaPlaces::placeInJpeg(kelvo::fuzz::bytesOf(data, size));
  if (key.isEmpty()) return 0;
  if (kelvo::Places::resolve(key).isEmpty() || kelvo::Places::label(key).isEmpty()) std::abort();
  return 0;
}
