// The stored face look ("faces" of a photo draft): any JSON reads as a look
// whose strength stays in 0..1 and whose own form reads back as the same look.
#include "fuzz_support.h"

#include "face_look.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> parsed = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!parsed) return 0;
  const kelvo::FaceLook look = kelvo::FaceLook::fromJson(*parsed);
  if (!(look.strength() >= 0 && look.strength() <= 1)) std::abort();
  if (!(kelvo::FaceLook::fromJson(look.toJson()) == look)) std::abort();
  return 0;
}
