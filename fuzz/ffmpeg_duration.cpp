// FFmpeg's log of a file it was given, read for the file's length: a
// length above zero whose microseconds an int64 holds, or nothing.
#include "fuzz_support.h"

#include "services/minute_transcriber.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString log = QString::fromUtf8(kelvo::fuzz::bytesOf(data, size));
  const std::optional<double> seconds = kelvo::MinuteTranscriber::secondsInLog(log);
  constexpr double kMostMicros = double(std::numeric_limits<std::int64_t>::max());
  if (seconds && !(*seconds > 0 && *seconds * 1e6 < kMostMicros)) std::abort();
  return 0;
}
