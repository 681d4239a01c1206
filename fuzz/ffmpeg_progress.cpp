// FFmpeg's "-progress" output read in pieces: the first byte chooses the
// size of the pieces, so lines and blocks are cut at every place.
#include "fuzz_support.h"

#include "progress_reader.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::size_t(data[0] % 64) + 1;
  kelvo::ProgressReader reader;
  for (std::size_t at = 1; at < size; at += piece)
    (void)reader.feed(kelvo::fuzz::bytesOf(data + at, std::min(piece, size - at)));
  return 0;
}
