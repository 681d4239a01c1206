#include "voice.h"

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
    : source_(std::move(source)), sourceId_(sourceId), outputRate_(outputRate), volume_(volume) {
  scratch_.resize(kBlock * 2);
}

Voice::~Voice() = default;

void Voice::seek(double ms) {
  position_ = std::clamp(ms, 0.0, double(source_->frames) * 1000.0 / source_->rate) * source_->rate / 1000.0;
  finished_ = false;
  flushed_ = false;
  if (shifter_) shifter_->clear();
}

void Voice::setPitch(double pitch) {
  pitch_ = pitch;
  if (std::abs(pitch - 1) < kNoShift) return;
  if (!shifter_) {
    shifter_ = std::make_unique<soundtouch::SoundTouch>();
    shifter_->setChannels(2);
    shifter_->setSampleRate(uint(outputRate_));
  }
  shifter_->setPitch(pitch);
}

double Voice::positionMs() const {
  double frames = position_;
  if (shifter_ && std::abs(pitch_ - 1) >= kNoShift) {
    const double step = speed_ * source_->rate / outputRate_;
    frames -= double(shifter_->numUnprocessedSamples() + shifter_->numSamples()) * step;
  }
  return std::max(frames, 0.0) * 1000.0 / source_->rate;
}

int Voice::readResampled(float* out, int frames) {
  const AudioSource& s = *source_;
  const double step = speed_ * s.rate / outputRate_;
  const std::int16_t* data = s.samples.data();
  const std::int64_t last = s.frames - 1;
  constexpr float kScale = 1.0f / 32768.0f;
  int made = 0;
  for (; made < frames; ++made) {
    const auto i = std::int64_t(position_);
    if (i > last) break;
    const float frac = float(position_ - double(i));
    const std::int64_t j = std::min(i + 1, last);
    float left, right;
    if (s.channels == 1) {
      left = right = (data[i] + (data[j] - data[i]) * frac) * kScale;
    } else {
      left = (data[2 * i] + (data[2 * j] - data[2 * i]) * frac) * kScale;
      right = (data[2 * i + 1] + (data[2 * j + 1] - data[2 * i + 1]) * frac) * kScale;
    }
    out[2 * made] = left;
    out[2 * made + 1] = right;
    position_ += step;
  }
  return made;
}

void Voice::mixInto(float* out, int frames) {
  if (paused_ || finished_) return;
  const auto gain = float(volume_);
  const bool shifting = shifter_ && std::abs(pitch_ - 1) >= kNoShift;
  int done = 0;
  while (done < frames) {
    const int want = std::min(kBlock, frames - done);
    int got = 0;
    if (!shifting) {
      got = readResampled(scratch_.data(), want);
      if (got == 0) {
        finished_ = true;
        return;
      }
    } else {
      got = int(shifter_->receiveSamples(scratch_.data(), uint(want)));
      if (got == 0) {
        if (flushed_) {
          finished_ = true;
          return;
        }
        const int read = readResampled(scratch_.data(), kBlock);
        if (read > 0) {
          shifter_->putSamples(scratch_.data(), uint(read));
        } else {
          shifter_->flush();
          flushed_ = true;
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
