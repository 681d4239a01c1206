/*
 * Reduces 16-bit WAV samples to one loudness peak per stretch of about 10 ms. The asynchronous
 * read() runs the path overload on a worker; that one opens the file and hands it to the device
 * overload, which does the parsing. The layout is checked first, then samples are read in order,
 * block by block, into one reused buffer. A failure throws, so no partly filled result is
 * returned.
 */
#include "services/sound_wav.h"

#include "wav_layout.h"
#include "worker.h"

#include "regular_file.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

constexpr std::int64_t kBlockFrames = 65536;
constexpr std::int64_t kMaxBlockBytes = 256 * 1024;

}  // namespace

QCoro::Task<SoundWav> SoundWav::read(QString path) {
  auto reading = onWorker([path] { return readSoundWav(path); });
  SoundWav wav = co_await std::move(reading);
  co_return wav;
}

SoundWav readSoundWav(const QString& path) {
  // Opened as every outside file is: a named pipe or a device in its place
  // is refused at once, never waited on.
  OpenedFile opened = openRegularFile(path);
  if (opened.status == JsonReadStatus::missing) throw SoundWavError("Could not read the WAV file.", QStringLiteral("it is gone"));
  if (opened.status != JsonReadStatus::ok) throw SoundWavError("Could not read the WAV file.", opened.error);
  return readSoundWav(*opened.file);
}

SoundWav readSoundWav(QIODevice& device) {
  WavLayout layout;
  try {
    layout = readWavLayout(device);
  } catch (const NotWavError&) {
    throw SoundWavError("Not a WAV file.");
  }
  // These checks must precede the arithmetic below, which divides by the channel count.
  if (!layout.hasData || layout.channels == 0 || layout.rate == 0)
    throw SoundWavError("The WAV file has no sound in it.");
  if (layout.bits != 16) throw SoundWavError("Not 16-bit sound.");

  const std::int64_t channels = layout.channels;
  const std::int64_t frames = wavFrames(layout);
  // At 44 100 Hz a peak covers 441 frames. The count rounds up so that a partial last stretch gets
  // its entry: 1000 frames give 3 peaks.
  const std::int64_t perPeak = std::max<std::int64_t>(layout.rate / 100, 1);
  auto peaks = std::make_shared<std::vector<float>>(std::size_t((frames + perPeak - 1) / perPeak), 0.0f);

  if (!device.seek(layout.dataOffset)) throw SoundWavError("Could not read the WAV file.");
  // At most 65 536 frames, and no more than 256 KiB however many channels.
  const std::int64_t blockFrames = std::clamp<std::int64_t>(kMaxBlockBytes / (2 * channels), 1, kBlockFrames);
  std::vector<std::int16_t> block;
  for (std::int64_t f0 = 0; f0 < frames; f0 += blockFrames) {
    const std::int64_t count = std::min(frames - f0, blockFrames) * channels;
    block.resize(std::size_t(count));
    const qint64 bytes = count * 2;
    const qint64 got = device.read(reinterpret_cast<char*>(block.data()), bytes);
    if (got != bytes) throw SoundWavError("Could not read the WAV file.");
    // One peak's frames at a time, so the inner loop is a plain maximum.
    const std::int64_t blockEnd = f0 + count / channels;
    std::size_t j = 0;
    for (std::int64_t frame = f0; frame < blockEnd;) {
      const std::int64_t entry = frame / perPeak;
      const std::int64_t upTo = std::min((entry + 1) * perPeak, blockEnd);
      const std::size_t n = std::size_t((upTo - frame) * channels);
      int loudest = 0;
      // Widening to int first lets -32768 become 32768, which scales to exactly 1.0.
      for (std::size_t k = j; k < j + n; ++k) loudest = std::max(loudest, std::abs(int(block[k])));
      float& peak = (*peaks)[std::size_t(entry)];
      // A stretch can straddle two blocks, so the maximum is merged, not assigned. With 441 frames
      // per peak, entry 148 gets 268 frames from the first 65 536-frame block and up to 173 from
      // the next.
      peak = std::max(peak, float(loudest) / 32768.0f);
      j += n;
      frame = upTo;
    }
  }
  SoundWav wav;
  wav.channels = layout.channels;
  wav.length = wavLengthMs(layout);
  wav.peaks = std::move(peaks);
  return wav;
}

}  // namespace kelvo
