/*
 * Plays a sound by walking a fractional position through the stream's frames, interpolating
 * between neighbours, and adds the result to the caller's block. mixInto drives it: without a
 * shift, readResampled supplies the output directly; with one, its frames pass through the shifter
 * first. ended_ says the source is used up, flushed_ that the shifter was told so, and finished_
 * that nothing is left to hear; seek clears all three.
 */
#include "voice.h"

#include "mixer.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

constexpr int kBlock = 512;
// Below this distance from 1 the shifter is left out: no latency, no cost.
constexpr double kNoShift = 1e-4;

}  // namespace

Voice::Voice(std::shared_ptr<const AudioSource> source, int sourceId, int outputRate, double volume)
    : source_(std::move(source)),
      stream_(SoundReader::instance().open(source_)),
      sourceId_(sourceId),
      outputRate_(outputRate),
      volume_(volume) {
  scratch_.resize(kBlock * 2);
  // One block's source frames at the fastest speed, and the one after.
  const auto span = std::int64_t(std::ceil(Mixer::kMaxSpeed * source_->rate / outputRate_ * kBlock)) + 2;
  window_.resize(std::size_t(span * 2));
}

// Defined here because the header only forward-declares SoundTouch, and unique_ptr needs the whole
// type to delete it.
Voice::~Voice() = default;

bool Voice::shifting() const { return shifter_ && std::abs(pitch_ - 1) >= kNoShift; }

void Voice::seek(double ms) {
  position_ = std::clamp(ms, 0.0, double(source_->frames) * 1000.0 / source_->rate) * source_->rate / 1000.0;
  finished_ = false;
  ended_ = false;
  flushed_ = false;
  if (shifter_) shifter_->clear();
  stream_->want(std::int64_t(position_));
}

void Voice::setPitch(double pitch) {
  // Taken before pitch_ changes, since shifting() reads it.
  const bool wasShifting = shifting();
  pitch_ = pitch;
  if (std::abs(pitch - 1) < kNoShift) return;
  if (!shifter_) {
    shifter_ = std::make_unique<soundtouch::SoundTouch>();
    shifter_->setChannels(2);
    shifter_->setSampleRate(uint(outputRate_));
  }
  // Switched in again: what it held from before it was left out is sound
  // from another place, not to be heard now.
  if (!wasShifting) {
    shifter_->clear();
    flushed_ = false;
  }
  shifter_->setPitch(pitch);
}

double Voice::positionMs() const {
  double frames = position_;
  if (shifting()) {
    const double step = speed_ * source_->rate / outputRate_;
    // A pitch shift keeps the length, so each frame held, on either side of the shifter, stands
    // for one step of source: at speed 2 and equal rates, 1000 held frames put the position back
    // by 2000.
    frames -= double(shifter_->numUnprocessedSamples() + shifter_->numSamples()) * step;
  }
  return std::max(frames, 0.0) * 1000.0 / source_->rate;
}

int Voice::readResampled(float* out, int frames, bool wait) {
  const double step = speed_ * source_->rate / outputRate_;
  const auto windowFrames = std::int64_t(window_.size() / 2);
  int made = 0;
  while (made < frames) {
    const std::int64_t end = stream_->end();
    const auto i0 = std::int64_t(position_);
    if (i0 >= end) {
      ended_ = true;
      break;
    }
    const int want = std::min(frames - made, kBlock);
    // The last output frame needs its own source frame and the next one: from 10.5 with step 2,
    // 512 frames end at 1032.5, so frames 10 to 1033 are copied, 1024 in all.
    const std::int64_t span = std::int64_t(position_ + step * (want - 1)) - i0 + 2;
    const std::int64_t got = stream_->copy(i0, std::min(span, windowFrames), window_.data(), wait);
    const int before = made;
    for (; made < frames; ++made) {
      const auto i = std::int64_t(position_);
      const std::int64_t k = i - i0;
      if (i >= end || k >= got) break;
      std::int64_t next = k + 1;
      if (next >= got) {
        // The outer loop copies again from the new position, and gives up if that yields nothing.
        if (i + 1 < end) break;  // the next frame is not read yet
        next = k;                // the last frame holds
      }
      const auto frac = float(position_ - double(i));
      const float* a = window_.data() + 2 * k;
      const float* b = window_.data() + 2 * next;
      out[2 * made] = a[0] + (b[0] - a[0]) * frac;
      out[2 * made + 1] = a[1] + (b[1] - a[1]) * frac;
      position_ += step;
    }
    if (std::int64_t(position_) >= end) {
      ended_ = true;
      break;
    }
    if (made == before) break;  // the disk has not kept up
  }
  // The frame under the position stays, as the next call interpolates from it.
  stream_->release(std::int64_t(position_));
  return made;
}

void Voice::mixInto(float* out, int frames, bool wait) {
  if (paused_ || finished_) return;
  const auto gain = float(volume_);
  const bool shift = shifting();
  int done = 0;
  while (done < frames) {
    const int want = std::min(kBlock, frames - done);
    int got = 0;
    if (!shift) {
      got = readResampled(scratch_.data(), want, wait);
      if (got == 0) {
        // Without frames, only the source's end finishes the voice; a starved one tries again on
        // the next call.
        finished_ = ended_;
        return;
      }
    } else {
      got = int(shifter_->receiveSamples(scratch_.data(), uint(want)));
      if (got == 0) {
        if (flushed_) {
          finished_ = true;
          return;
        }
        const int read = readResampled(scratch_.data(), kBlock, wait);
        if (read > 0) {
          shifter_->putSamples(scratch_.data(), uint(read));
        } else if (ended_) {
          // Pushes out the tail the shifter still holds; later passes drain it, and the first
          // empty one finishes the voice.
          shifter_->flush();
          flushed_ = true;
        } else {
          return;  // starved: silence until the frames are read
        }
        continue;
      }
    }
    float* target = out + 2 * done;
    for (int k = 0; k < 2 * got; ++k) target[k] += scratch_[std::size_t(k)] * gain;
    done += got;
  }
}

}  // namespace kelvo
