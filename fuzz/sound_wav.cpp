// A WAV file as the sound editor reads it for its waveform: a sound with
// channels and a peak per hundredth of a second, each from 0 to 1, or
// one of the reader's failures.
#include "fuzz_support.h"

#include "services/sound_wav.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes = kelvo::fuzz::bytesOf(data, size);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  try {
    const kelvo::SoundWav sound = kelvo::readSoundWav(buffer);
    if (sound.channels <= 0 || sound.length < 0 || !sound.peaks) std::abort();
    for (const float peak : *sound.peaks)
      if (!(peak >= 0 && peak <= 1)) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
