// FFprobe's answer on a video stream as the video player reads it: always
// a quarter turn and a finite, sane pixel shape.
#include "fuzz_support.h"

#include "stream_probe.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kelvo::StreamFacts facts = kelvo::streamFactsOfProbe(kelvo::fuzz::bytesOf(data, size));
  const int degrees = facts.rotation;
  if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) std::abort();
  if (!std::isfinite(facts.pixelAspect) || facts.pixelAspect < 1.0 / 16 || facts.pixelAspect > 16) std::abort();
  return 0;
}
