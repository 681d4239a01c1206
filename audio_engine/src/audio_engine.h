// The process-wide audio engine: sources loaded from WAV files, voices that
// play them with a relative speed (which moves the pitch with it), a pitch
// shift on top and a plain gain, mixed on a thread of its own.
//
//   co_await AudioEngine::instance().initialize();
//   auto loading = engine.load(path);
//   int source = co_await std::move(loading);
//   engine.setPitchFilter(source, true);
//   int voice = *engine.play(source, 1.0);   // paused at 0
//   engine.seek(voice, 1500); engine.setPaused(voice, false);
//
// Every call except load answers at once and may come from any thread.
#pragma once

#include "mixer.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace kelvo {

class AudioOutput;

// What befalls the engine's output, told on the application thread.
class AudioEngineNotices final : public QObject {
  Q_OBJECT
 signals:
  // The device went away while it played: every voice is paused and the
  // engine goes on into the silent sink.
  void outputLost();
};

class AudioEngine {
 public:
  static AudioEngine& instance();
  AudioEngineNotices& notices() { return *notices_; }

  enum class Output { automatic, silent };
  bool initialized() const { return thread_ != nullptr; }
  // Starts the mixer thread and its output: the sound server unless
  // `output` is silent or there is none (the silent sink then). Ends once
  // the server plays or is found missing, a few seconds at most; a second
  // call waits for the same.
  QCoro::Task<void> initialize(Output output = Output::automatic);
  // Stops the output and ends the mixer's thread, waiting a few seconds at
  // most whatever the sound server does; initialize starts them again.
  // Called when the application object goes.
  void shutDown();
  // Whether the sound server plays (false for the silent sink).
  bool playsAloud() const;

  // Takes a 16-bit PCM WAV of any channel count (played as stereo) on a
  // worker, which reads only its layout: the frames stream from the file
  // while they play. Fails with a sentence when the file cannot be taken.
  QCoro::Task<int> load(QString path);
  void release(int source) { mixer_.releaseSource(source); }
  void setPitchFilter(int source, bool on) { mixer_.setPitchFilter(source, on); }

  // A new paused voice. While the server is missing, this also tries it
  // again: a server that came back plays the voices from then on.
  std::optional<int> play(int source, double volume);
  bool isValid(int voice) const { return mixer_.isValid(voice); }
  void setPaused(int voice, bool paused) { mixer_.setPaused(voice, paused); }
  void seek(int voice, double ms) { mixer_.seek(voice, ms); }
  std::optional<double> positionMs(int voice) const { return mixer_.positionMs(voice); }
  void setSpeed(int voice, double speed) { mixer_.setSpeed(voice, speed); }
  void setVolume(int voice, double volume) { mixer_.setVolume(voice, volume); }
  void setPitch(int voice, double pitch) { mixer_.setPitch(voice, pitch); }
  void stop(int voice) { mixer_.stop(voice); }

  Mixer& mixer() { return mixer_; }

 private:
  AudioEngine();
  Mixer mixer_;
  AudioEngineNotices* notices_;
  QThread* thread_ = nullptr;
  AudioOutput* output_ = nullptr;
  bool server_ = false;
  QFuture<bool> ready_;
  static constexpr int kEndBound = 2000;
};

}  // namespace kelvo
