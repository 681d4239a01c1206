// A loaded sound: 16-bit PCM frames, mono or stereo, held in memory.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

struct AudioSource {
  int channels = 0;
  int rate = 0;
  std::int64_t frames = 0;
  std::vector<std::int16_t> samples;  // interleaved, frames × channels
};

// Reads a 16-bit PCM WAV file of one or two channels. Throws
// std::runtime_error with a sentence when the file is not such a WAV.
std::shared_ptr<const AudioSource> loadWavSource(const QString& path);

}  // namespace kelvo
