// FFprobe's answer on a video's rotation as the video player reads it:
// always a quarter turn.
#include "fuzz_support.h"

#include "rotation_probe.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int degrees = kelvo::rotationOfProbe(kelvo::fuzz::bytesOf(data, size));
  if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) std::abort();
  return 0;
}
