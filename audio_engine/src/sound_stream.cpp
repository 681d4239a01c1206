/*
 * Streams a sound from disk through a ring of stereo frames, so that a live voice copies without
 * waiting for the file. The ring holds held_ frames from first_ on: copy takes from them, release
 * gives up the oldest and fill adds a chunk at the end. One detached reader thread fills the open
 * streams when it is nudged; an offline copy fills for itself. Where both locks are needed,
 * fileLock_ comes before lock_, and lock_ is not held while the disk is read.
 */
#include "sound_stream.h"

#include <algorithm>

namespace kelvo {
namespace {

constexpr float kScale = 1.0f / 32768.0f;

// Interleaved frames of `channels` 16-bit samples as stereo floats.
void toStereo(const std::int16_t* in, std::int64_t frames, int channels, float* out) {
  if (channels == 1) {
    for (std::int64_t f = 0; f < frames; ++f) out[2 * f] = out[2 * f + 1] = in[f] * kScale;
    return;
  }
  if (channels == 2) {
    for (std::int64_t k = 0; k < 2 * frames; ++k) out[k] = in[k] * kScale;
    return;
  }
  // Left and right plus half of every other channel, scaled back so a
  // full-scale sound stays within full scale.
  const float norm = kScale / (1.0f + 0.5f * float(channels - 2));
  // With 6 channels the divisor is 1 + 0.5 * 4 = 3: six equal samples x sum to x + 2x, which comes
  // back as x.
  for (std::int64_t f = 0; f < frames; ++f) {
    const std::int16_t* frame = in + f * channels;
    float shared = 0;
    for (int c = 2; c < channels; ++c) shared += 0.5f * frame[c];
    out[2 * f] = (frame[0] + shared) * norm;
    out[2 * f + 1] = (frame[1] + shared) * norm;
  }
}

}  // namespace

SoundStream::SoundStream(std::shared_ptr<const AudioSource> source)
    : source_(std::move(source)), ring_(std::size_t(kRingFrames * 2)), end_(source_->frames) {}

std::int64_t SoundStream::end() const {
  std::lock_guard guard(lock_);
  return end_;
}

void SoundStream::restartLocked(std::int64_t frame) {
  // The caller holds lock_. The new generation makes a fill under way discard what it read for the
  // old place.
  first_ = frame;
  held_ = 0;
  ++generation_;
}

void SoundStream::want(std::int64_t frame) {
  {
    std::lock_guard guard(lock_);
    // The frame just past the held ones needs no restart, being the next one read: with first_
    // 1000 and held_ 500, 1500 stays and 1501 restarts.
    if (frame >= first_ && frame <= first_ + held_) return;
    restartLocked(frame);
  }
  SoundReader::instance().nudge();
}

std::int64_t SoundStream::copy(std::int64_t from, std::int64_t count, float* out, bool wait) {
  bool moved = false;
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (from < first_ || from > first_ + held_) {
        restartLocked(from);
        moved = true;
      }
      // With 500 frames held from 1000, asking for 256 from 1400 gives 100; live that is the
      // answer, offline more are read first.
      const std::int64_t n = std::clamp<std::int64_t>(std::min(count, first_ + held_ - from), 0, count);
      const bool more = from + n < end_ && n < count;
      if (!wait || !more) {
        for (std::int64_t f = 0; f < n; ++f) {
          const std::size_t at = std::size_t(((from + f) % kRingFrames) * 2);
          out[2 * f] = ring_[at];
          out[2 * f + 1] = ring_[at + 1];
        }
        // This nudge comes with lock_ held, so the reader must not take a stream's lock_ while
        // holding its own.
        if (moved) SoundReader::instance().nudge();
        return n;
      }
    }
    // Rendering offline: the frames are read here, in turn with the reader.
    if (!fill()) {
      std::lock_guard guard(lock_);
      // Nothing more can come, at the end or with the ring full: the next pass gives what there is
      // instead of looping forever.
      if (first_ + held_ >= end_ || held_ >= kRingFrames - kChunkFrames) wait = false;
    }
  }
}

void SoundStream::release(std::int64_t frame) {
  bool freed = false;
  {
    std::lock_guard guard(lock_);
    const std::int64_t drop = std::clamp<std::int64_t>(frame - first_, 0, held_);
    if (drop > 0) {
      first_ += drop;
      held_ -= drop;
      freed = held_ <= kRingFrames - kChunkFrames;
    }
  }
  if (freed) SoundReader::instance().nudge();
}

bool SoundStream::fill() {
  std::lock_guard file(fileLock_);
  std::int64_t next = 0, frames = 0;
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(lock_);
    next = first_ + held_;
    frames = std::min(kChunkFrames, end_ - next);
    if (frames > kRingFrames - held_) frames = 0;  // no room for a whole chunk yet
    generation = generation_;
  }
  if (frames <= 0) return false;
  const int channels = source_->channels;
  std::int64_t got = 0;
  if (!opened_) {
    file_.setFileName(source_->path);
    opened_ = file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  // A file that cannot be opened or sought leaves got at 0, which below ends the stream here as a
  // short read does.
  if (file_.isOpen() && file_.seek(source_->dataOffset + next * channels * 2)) {
    raw_.resize(std::size_t(frames * channels));
    const qint64 bytes = file_.read(reinterpret_cast<char*>(raw_.data()), qint64(raw_.size() * 2));
    got = std::max<qint64>(bytes, 0) / (2 * channels);
  }
  chunk_.resize(std::size_t(frames * 2));
  toStereo(raw_.data(), got, channels, chunk_.data());

  std::lock_guard guard(lock_);
  // A release meanwhile leaves the chunk usable: it raises first_ and lowers held_ by the same
  // amount, so next still fits.
  if (generation != generation_ || next != first_ + held_) return true;  // moved meanwhile: read again
  // A short read means the file ends here, whatever its header said.
  if (got < frames) end_ = next + got;
  for (std::int64_t f = 0; f < got; ++f) {
    const std::size_t at = std::size_t(((next + f) % kRingFrames) * 2);
    ring_[at] = chunk_[std::size_t(2 * f)];
    ring_[at + 1] = chunk_[std::size_t(2 * f + 1)];
  }
  held_ += got;
  return got > 0;
}

SoundReader& SoundReader::instance() {
  static auto* reader = new SoundReader;
  return *reader;
}

SoundReader::SoundReader() : thread_([this] { run(); }) { thread_.detach(); }

std::shared_ptr<SoundStream> SoundReader::open(std::shared_ptr<const AudioSource> source) {
  auto stream = std::make_shared<SoundStream>(std::move(source));
  {
    std::lock_guard guard(lock_);
    streams_.push_back(stream);
    nudged_ = true;
  }
  wake_.notify_one();
  return stream;
}

void SoundReader::nudge() {
  {
    std::lock_guard guard(lock_);
    nudged_ = true;
  }
  wake_.notify_one();
}

void SoundReader::run() {
  for (;;) {
    std::vector<std::shared_ptr<SoundStream>> open;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return nudged_; });
      nudged_ = false;
      std::erase_if(streams_, [](const std::weak_ptr<SoundStream>& stream) { return stream.expired(); });
      for (const auto& stream : streams_)
        if (auto held = stream.lock()) open.push_back(std::move(held));
    }
    // Every stream gets a chunk in turn until none has room.
    for (bool read = true; read;) {
      read = false;
      // fill stands first: behind read, the || would skip the streams that follow one that has
      // read.
      for (const auto& stream : open) read = stream->fill() || read;
    }
  }
}

}  // namespace kelvo
