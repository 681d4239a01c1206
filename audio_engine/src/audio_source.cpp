/*
 * Checks the layout of a WAV file and describes where its samples lie for voices to stream later;
 * a file that does not pass is answered with a thrown sentence.
 */
#include "audio_source.h"

#include "wav_layout.h"

#include <QFile>

#include <bit>

#include <stdexcept>

namespace kelvo {

std::shared_ptr<const AudioSource> loadWavSource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Could not open the sound file.");
  const WavLayout layout = readWavLayout(file);
  if (!layout.hasData || layout.channels < 1 || layout.channels > kMostSourceChannels || layout.bits != 16)
    throw std::runtime_error("The sound is not 16-bit PCM.");
  if (layout.rate < kLowestSourceRate || layout.rate > kHighestSourceRate)
    throw std::runtime_error("This sound cannot be opened.");
  // The file is little-endian, as is every machine we run on.
  static_assert(std::endian::native == std::endian::little);
  auto source = std::make_shared<AudioSource>();
  source->path = path;
  source->channels = layout.channels;
  source->rate = int(layout.rate);
  // A frame is 2 bytes for each channel: 4000 data bytes in stereo give 1000 frames, and 4003 give
  // 1000 too.
  source->frames = layout.dataLength / (2 * layout.channels);
  source->dataOffset = layout.dataOffset;
  return source;
}

}  // namespace kelvo
