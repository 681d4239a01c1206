// gunzip with a cap: throws or answers at most the cap, never more.
#include "fuzz_support.h"

#include "services/gzip_data.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::int64_t kLimit = 1 << 20;
  try {
    if (kelvo::gunzip(kelvo::fuzz::bytesOf(data, size), kLimit).size() > kLimit) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
