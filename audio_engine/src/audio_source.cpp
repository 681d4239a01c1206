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
  if (!layout.hasData || layout.channels < 1 || layout.channels > 2 || layout.rate < 1 || layout.rate > 384000 ||
      layout.bits != 16)
    throw std::runtime_error("The sound is not 16-bit mono or stereo PCM.");
  auto source = std::make_shared<AudioSource>();
  source->channels = layout.channels;
  source->rate = int(layout.rate);
  source->frames = layout.dataLength / (2 * layout.channels);
  source->samples.resize(std::size_t(source->frames * layout.channels));
  if (!file.seek(layout.dataOffset)) throw std::runtime_error("Could not read the sound file.");
  const qint64 bytes = qint64(source->samples.size() * sizeof(std::int16_t));
  if (file.read(reinterpret_cast<char*>(source->samples.data()), bytes) != bytes)
    throw std::runtime_error("Could not read the sound file.");
  // The file is little-endian, as is every machine we run on.
  static_assert(std::endian::native == std::endian::little);
  return source;
}

}  // namespace kelvo
