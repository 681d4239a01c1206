// One playing voice: reads its source at a fractional position (the step
// is the speed, so the pitch follows it), then through a pitch shifter
// when one is set, then its gain. Used only under the mixer's lock. The
// frames come from the voice's stream; when the disk has not kept up, the
// voice waits in silence where it is.
#pragma once

#include "audio_source.h"
#include "sound_stream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace kelvo {

class Voice {
 public:
  Voice(std::shared_ptr<const AudioSource> source, int sourceId, int outputRate, double volume);
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  int sourceId() const { return sourceId_; }
  bool paused() const { return paused_; }
  bool finished() const { return finished_; }

  void setPaused(bool paused) { paused_ = paused; }
  void seek(double ms);
  void setSpeed(double speed) { speed_ = speed; }
  void setVolume(double volume) { volume_ = volume; }
  // The pitch shift on top of the speed's own (1: none).
  void setPitch(double pitch);
  // Where playing is in the source, in milliseconds: what the listener
  // hears now, not what was read ahead for the shifter.
  double positionMs() const;

  // Adds up to `frames` stereo frames to `out` (interleaved floats). With
  // `wait` (rendering offline) frames not yet read are read at once.
  void mixInto(float* out, int frames, bool wait = true);

 private:
  // Reads up to `frames` resampled stereo frames into `out` and answers
  // how many; fewer at the source's end (then `ended_` is set) or when
  // the stream has not read that far yet.
  int readResampled(float* out, int frames, bool wait);
  bool shifting() const;

  std::shared_ptr<const AudioSource> source_;
  std::shared_ptr<SoundStream> stream_;
  int sourceId_;
  int outputRate_;
  double position_ = 0;  // in source frames
  double speed_ = 1;
  double volume_ = 1;
  double pitch_ = 1;
  bool paused_ = true;
  bool finished_ = false;
  bool ended_ = false;
  bool flushed_ = false;
  std::unique_ptr<soundtouch::SoundTouch> shifter_;
  std::vector<float> scratch_;
  std::vector<float> window_;  // source frames around the position
};

}  // namespace kelvo
