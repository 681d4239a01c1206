// The recogniser's WAV reader: the samples of a 16 kHz mono 16-bit file,
// each in [-1, 1), never more than the bytes hold, and the head check
// agreeing with the whole read wherever the head is the whole file.
#include "fuzz_support.h"

#include "services/transcription_engine_io.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = kelvo::fuzz::bytesOf(data, size);
  const std::optional<std::vector<float>> samples = kelvo::pcm16kMonoSamples(bytes);
  const bool taken = kelvo::isPcm16kMonoWav(bytes.left(4096));
  if (bytes.size() <= 4096 && taken != samples.has_value()) std::abort();
  if (!samples) return 0;
  if (samples->size() * 2 > std::size_t(bytes.size())) std::abort();
  for (const float sample : *samples)
    if (!(sample >= -1.0F && sample < 1.0F)) std::abort();
  return 0;
}
