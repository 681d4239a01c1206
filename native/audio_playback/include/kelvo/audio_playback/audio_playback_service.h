// What the application sees of the audio playback service: players of a
// sound file. A player tells its subscribers of every change of its value
// (on the application thread). Disposing a player is destroying it. With no
// sound device the sound plays silently (its position still advances).
#pragma once

#include "kelvo_audio_playback_plugin.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace kelvo {

struct AudioValue {
  bool initialized = false;
  bool playing = false;
  bool ended = false;
  std::chrono::microseconds position{0};
  std::chrono::microseconds duration{0};  // 0 when unknown
  double volume = 1;                      // 0 to 1
  QString error;                          // the last playback error, or empty
};

// A failure to open or play; what() is the reason in words.
class AudioPlaybackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AudioPlayer {
 public:
  using Listener = std::function<void()>;
  virtual ~AudioPlayer() = default;

  // Loads the file; fails with the reason when it cannot be played.
  virtual QCoro::Task<void> initialize() = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual QCoro::Task<void> seekTo(std::chrono::microseconds position) = 0;
  virtual void setVolume(double volume) = 0;
  // Plays the sound over and over from its end (on) or stops there (off, the default).
  virtual void setLooping(bool looping) = 0;
  virtual AudioValue value() const = 0;
  virtual int subscribe(Listener listener) = 0;
  virtual void unsubscribe(int id) = 0;
};

class AudioPlaybackService {
 public:
  static constexpr const char* kRegistrarName = KELVO_AUDIO_PLAYBACK_REGISTRAR_NAME;
  virtual ~AudioPlaybackService() = default;

  // A new player of the sound file at `path`, not yet initialised.
  virtual std::unique_ptr<AudioPlayer> open(const QString& path) = 0;
};

}  // namespace kelvo
