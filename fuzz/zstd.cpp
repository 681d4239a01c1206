// The zstd service's decompression with a cap: done within the cap, or
// damaged or too large with nothing kept.
#include "fuzz_support.h"

#include "kelvo/zstd/zstd_service.h"
#include "zstd_decompressor.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<kelvo::ZstdService> zstd = kelvo::makeZstdService();
  constexpr std::int64_t kLimit = 1 << 20;
  const kelvo::ZstdOutput out = zstd->decompress(kelvo::fuzz::bytesOf(data, size), kLimit);
  if (out.status == kelvo::ZstdOutput::Status::done ? out.bytes.size() > kLimit : !out.bytes.isEmpty()) std::abort();
  if (out.status != kelvo::ZstdOutput::Status::done && out.error.isEmpty()) std::abort();
  return 0;
}
