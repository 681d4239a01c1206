// What the application sees of the audio recorder service: recorders of
// the microphone into a WAV file (16-bit PCM at the rate and channel count
// asked for). Every answer arrives on the application thread.
#pragma once

#include "kelvo_audio_recorder_plugin.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kelvo {

struct AudioRecordingOptions {
  int sampleRate = 16000;
  int channels = 1;
  int bitRate = 128000;
  bool autoGain = false;
  bool echoCancel = false;
  bool noiseSuppress = false;
};

// A recording that cannot start or go on; what() is the sentence for the user.
class AudioRecorderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kNoMicrophone = "No microphone was found. Connect one, then try again.";

class AudioRecorder {
 public:
  virtual ~AudioRecorder() = default;
  // Whether the application may use the microphone.
  virtual QCoro::Task<bool> hasPermission() = 0;
  // Starts recording into a WAV file at `path` (replacing it). Fails with
  // AudioRecorderError, kNoMicrophone when there is no audio input.
  virtual QCoro::Task<void> start(QString path, AudioRecordingOptions options) = 0;
  // Ends the recording and completes the file; answers its path, or nothing
  // when nothing was recording.
  virtual QCoro::Task<std::optional<QString>> stop() = 0;
};

class AudioRecorderService {
 public:
  static constexpr const char* kRegistrarName = KELVO_AUDIO_RECORDER_REGISTRAR_NAME;
  virtual ~AudioRecorderService() = default;

  virtual std::unique_ptr<AudioRecorder> create() = 0;
};

}  // namespace kelvo
