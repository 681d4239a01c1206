/*
 * Keeps sources and voices in two maps keyed by handles that count up from 1, and sums the voices
 * when an output asks for a block. The methods here take the lock, except voice(), which leaves it
 * to its caller. A setting made on a voice is heard from the next block on. An unknown handle
 * changes nothing and answers nothing, save that setPitch throws.
 */
#include "mixer.h"

#include <algorithm>
#include <stdexcept>

namespace kelvo {

int Mixer::addSource(std::shared_ptr<const AudioSource> source) {
  std::lock_guard guard(lock_);
  const int id = nextSource_++;
  sources_[id] = Source{std::move(source), false};
  return id;
}

void Mixer::releaseSource(int source) {
  std::lock_guard guard(lock_);
  sources_.erase(source);
  // A source's voices go with it: setPitch finds a live voice's source with at(), which would
  // throw std::out_of_range for a voice that outlived its entry.
  std::erase_if(voices_, [source](const auto& entry) { return entry.second->sourceId() == source; });
}

bool Mixer::hasSource(int source) const {
  std::lock_guard guard(lock_);
  return sources_.contains(source);
}

void Mixer::setPitchFilter(int source, bool on) {
  std::lock_guard guard(lock_);
  const auto found = sources_.find(source);
  if (found == sources_.end()) return;
  found->second.pitchFilter = on;
  if (on) return;
  // With the filter off setPitch refuses, so a shifted voice could not be brought back to 1 later.
  for (auto& [handle, voice] : voices_) {
    if (voice->sourceId() == source) voice->setPitch(1);
  }
}

std::optional<int> Mixer::play(int source, double volume) {
  std::lock_guard guard(lock_);
  const auto found = sources_.find(source);
  if (found == sources_.end()) return std::nullopt;
  const int id = nextVoice_++;
  voices_[id] = std::make_unique<Voice>(found->second.data, source, kRate, std::clamp(volume, kMinVolume, kMaxVolume));
  return id;
}

// The caller holds lock_ and keeps it while using the pointer, since render may erase the voice. A
// finished voice counts as gone even before render drops it.
Voice* Mixer::voice(int handle) const {
  const auto found = voices_.find(handle);
  return found == voices_.end() || found->second->finished() ? nullptr : found->second.get();
}

bool Mixer::isValid(int handle) const {
  std::lock_guard guard(lock_);
  return voice(handle) != nullptr;
}

void Mixer::setPaused(int handle, bool paused) {
  std::lock_guard guard(lock_);
  if (Voice* v = voice(handle)) v->setPaused(paused);
}

void Mixer::pauseAll() {
  std::lock_guard guard(lock_);
  for (auto& [handle, voice] : voices_) voice->setPaused(true);
}

void Mixer::seek(int handle, double ms) {
  std::lock_guard guard(lock_);
  if (Voice* v = voice(handle)) v->seek(ms);
}

void Mixer::setSpeed(int handle, double speed) {
  std::lock_guard guard(lock_);
  if (Voice* v = voice(handle)) v->setSpeed(std::clamp(speed, kMinSpeed, kMaxSpeed));
}

void Mixer::setVolume(int handle, double volume) {
  std::lock_guard guard(lock_);
  if (Voice* v = voice(handle)) v->setVolume(std::clamp(volume, kMinVolume, kMaxVolume));
}

void Mixer::setPitch(int handle, double pitch) {
  std::lock_guard guard(lock_);
  Voice* v = voice(handle);
  if (!v) throw std::invalid_argument("the voice is not playing");
  if (!sources_.at(v->sourceId()).pitchFilter) throw std::invalid_argument("the source has no pitch filter");
  v->setPitch(std::clamp(pitch, kMinPitch, kMaxPitch));
}

std::optional<double> Mixer::positionMs(int handle) const {
  std::lock_guard guard(lock_);
  if (const Voice* v = voice(handle)) return v->positionMs();
  return std::nullopt;
}

void Mixer::stop(int handle) {
  std::lock_guard guard(lock_);
  voices_.erase(handle);
}

void Mixer::render(float* out, int frames) {
  std::fill(out, out + 2 * std::size_t(frames), 0.0f);
  std::lock_guard guard(lock_);
  // Read once, so that a setLive in the middle of a block still treats its voices alike.
  const bool wait = !live_;
  for (auto& [handle, voice] : voices_) voice->mixInto(out, frames, wait);
  std::erase_if(voices_, [](const auto& entry) { return entry.second->finished(); });
  rendered_ += std::uint64_t(frames);
}

}  // namespace kelvo
