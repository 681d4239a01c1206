// FFprobe's JSON as the media service reads it: the length (or the
// streams' lengths when it states none), the shown size, the sample rate and the
// streams an MP4 holds as they are.
#include "fuzz_support.h"

#include "json_files.h"
#include "services/media_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> info = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!info) return 0;
  (void)kelvo::lengthOfInfo(*info);
  (void)kelvo::displaySizeOfInfo(*info);
  (void)kelvo::sampleRateOfInfo(*info);
  (void)kelvo::mp4CopyOfInfo(*info);
  // A file that states no length is measured, and the length written in.
  if (kelvo::statesNoLength(*info)) {
    kelvo::Json measured = *info;
    kelvo::putStatedLength(measured, kelvo::streamsLengthSeconds(*info).value_or(1.5));
    (void)kelvo::lengthOfInfo(measured);
  }
  return 0;
}
