// The mixer: the loaded sources and the voices playing them, and the
// rendering of their sum. Commands from the application thread and the
// rendering on the output's thread meet under one lock, held for one
// block of frames at a time. Rendering without any sink is how the engine
// is measured offline.
#pragma once

#include "audio_source.h"
#include "voice.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace kelvo {

class Mixer {
 public:
  static constexpr int kRate = 44100;

  // Handles are never reused within a mixer.
  int addSource(std::shared_ptr<const AudioSource> source);
  // Stops the source's voices and forgets it.
  void releaseSource(int source);
  bool hasSource(int source) const;
  void setPitchFilter(int source, bool on);

  // A new paused voice at the start of `source`; none for an unknown source.
  std::optional<int> play(int source, double volume);
  // A voice is valid from play until it is stopped, its source released,
  // or it has played to its end.
  bool isValid(int voice) const;
  void setPaused(int voice, bool paused);
  void pauseAll();
  void seek(int voice, double ms);
  void setSpeed(int voice, double speed);
  void setVolume(int voice, double volume);
  // Throws std::invalid_argument when the voice is unknown or its source's
  // pitch filter is off.
  void setPitch(int voice, double pitch);
  std::optional<double> positionMs(int voice) const;
  void stop(int voice);

  // Sums every voice into `out` (stereo, interleaved, overwritten) and
  // drops the voices that played to their end.
  void render(float* out, int frames);
  // How many frames have been rendered so far, by any sink.
  std::uint64_t framesRendered() const { return rendered_; }
  // Live, the mixer feeds an output in real time and never waits for the
  // disk (a voice whose frames are not read yet is silent); offline (the
  // default) it reads them at once, so every render is complete.
  void setLive(bool live) { live_ = live; }

  static constexpr double kMinSpeed = 0.5, kMaxSpeed = 2;
  static constexpr double kMinPitch = 0.05, kMaxPitch = 4;
  static constexpr double kMinVolume = 0, kMaxVolume = 3;

 private:
  struct Source {
    std::shared_ptr<const AudioSource> data;
    bool pitchFilter = false;
  };
  Voice* voice(int handle) const;

  mutable std::mutex lock_;
  std::map<int, Source> sources_;
  std::map<int, std::unique_ptr<Voice>> voices_;
  std::atomic<bool> live_ = false;
  std::atomic<std::uint64_t> rendered_ = 0;
  int nextSource_ = 1;
  int nextVoice_ = 1;
};

}  // namespace kelvo
