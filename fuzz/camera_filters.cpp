// The browse filter set's stored form (inside the search state and the saved
// searches): reading never fails, and what it reads writes back and reads
// again as the same set.
#include "fuzz_support.h"

#include "json_files.h"
#include "ui/camera_filters.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<kelvo::Json> value = kelvo::parseJson(text)) {
    const kelvo::CameraFilters filters = kelvo::CameraFilters::fromJson(*value);
    if (!(kelvo::CameraFilters::fromJson(filters.toJson()) == filters)) std::abort();
  }
  return 0;
}
