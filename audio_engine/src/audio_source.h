// A sound to play: where its 16-bit PCM frames lie in a WAV file. The
// frames stay on disk; each voice streams them (sound_stream.h).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace kelvo {

struct AudioSource {
  QString path;
  int channels = 0;
  int rate = 0;
  std::int64_t frames = 0;
  std::int64_t dataOffset = 0;  // of the first frame in the file
};

// The lowest and highest rates taken; a lower one is no recording.
constexpr int kLowestSourceRate = 8000;
constexpr int kHighestSourceRate = 384000;
// Any channel count a WAV file names up to this; more than two are mixed
// down to stereo for playing.
constexpr int kMostSourceChannels = 64;

// Reads the layout of a 16-bit PCM WAV file. Throws std::runtime_error with
// a sentence when the file is not such a WAV.
std::shared_ptr<const AudioSource> loadWavSource(const QString& path);

}  // namespace kelvo
