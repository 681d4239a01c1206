// One voice's window on its WAV file: stereo frames read ahead of where the
// voice plays, into a ring of bounded size, by the engine's reader thread.
// The mixer copies frames out under a short lock that no disk read ever
// holds, so a slow disk starves the voice (it waits in silence) but never
// stalls the mixer. Memory stays the ring's however long the sound.
//
// Channels beyond two are mixed down here: the first two are left and
// right, the others spread over both sides equally.
#pragma once

#include "audio_source.h"

#include <QFile>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo {

class SoundStream {
 public:
  static constexpr std::int64_t kRingFrames = 1 << 17;
  static constexpr std::int64_t kChunkFrames = 1 << 14;

  // Made through SoundReader::open, which fills it.
  explicit SoundStream(std::shared_ptr<const AudioSource> source);
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  const AudioSource& source() const { return *source_; }
  // Where the sound ends: the declared frames, or fewer when the file
  // turned out shorter (cut by someone else, or gone).
  std::int64_t end() const;

  // The consumer's side. Copies held frames from `from` on, at most
  // `count`, into `out` (interleaved stereo) and answers how many. A frame
  // outside the window moves the window there (the read-ahead starts anew);
  // with `wait` the frames are read here when they are not held yet.
  std::int64_t copy(std::int64_t from, std::int64_t count, float* out, bool wait);
  // Lets the frames before `frame` go, so the reader can fill ahead.
  void release(std::int64_t frame);
  // Moves the window to `frame` unless it holds it already.
  void want(std::int64_t frame);

  // The reader's side: reads one chunk after the held frames when there
  // is room; answers whether it read anything.
  bool fill();

 private:
  void restartLocked(std::int64_t frame);

  const std::shared_ptr<const AudioSource> source_;
  mutable std::mutex lock_;  // the window; never held while reading
  std::vector<float> ring_;  // kRingFrames stereo frames
  std::int64_t first_ = 0;   // the first held frame
  std::int64_t held_ = 0;
  std::int64_t end_;
  std::uint64_t generation_ = 0;  // changes when the window moves

  std::mutex fileLock_;  // the file and the chunk buffer, held while reading
  QFile file_;
  bool opened_ = false;
  std::vector<std::int16_t> raw_;
  std::vector<float> chunk_;
};

// The engine's reader thread: fills every open stream ahead of its voice.
class SoundReader {
 public:
  static SoundReader& instance();
  std::shared_ptr<SoundStream> open(std::shared_ptr<const AudioSource> source);
  // Wakes the reader: a stream has room or moved.
  void nudge();

 private:
  SoundReader();
  void run();

  std::mutex lock_;
  std::condition_variable wake_;
  bool nudged_ = false;
  std::vector<std::weak_ptr<SoundStream>> streams_;
  std::thread thread_;
};

}  // namespace kelvo
