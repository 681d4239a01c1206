// A player of a WAV file that never hands it to GStreamer: Qt's GStreamer
// back end can deadlock the application thread inside the media player's
// setSource on a WAV (its wave parser's lock against its streaming
// thread), freezing the window for good. The sound streams from the file
// (or a 16-bit copy of it, see wav_copy.h) through this service's own
// audio engine instead, into the sound device or a silent sink paced by a
// clock. Its loading has a time limit.
#pragma once

#include "kelvo/audio_playback/audio_playback_service.h"
#include "kelvo/native/listeners.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace kelvo {

class AudioEngine;

// Whether the file holds a WAV (RIFF, RF64 or BW64 "WAVE"), whatever its
// name: what GStreamer would give its wave parser. Reads 12 bytes of a
// regular file.
bool isWavFile(const QString& path);

class WavPlayer final : public AudioPlayer {
 public:
  explicit WavPlayer(QString path);
  ~WavPlayer() override;

  // Fails with the reason when the file is no WAV the engine plays, or when
  // it has not loaded within the load limit.
  QCoro::Task<void> initialize() override;
  void play() override;
  void pause() override;
  QCoro::Task<void> seekTo(std::chrono::microseconds position) override;
  void setVolume(double volume) override;
  void setLooping(bool looping) override;
  AudioValue value() const override;
  int subscribe(Listener listener) override { return listeners_.subscribe(std::move(listener)); }
  void unsubscribe(int id) override { listeners_.unsubscribe(id); }

  // How long a load may take before it fails (tests shorten it).
  static void setLoadLimitForTesting(std::chrono::milliseconds limit);

 private:
  bool voicePlays() const;
  double positionMs() const;
  void tick();

  QString path_;
  AudioEngine& engine_;
  native::Listeners listeners_;
  std::unique_ptr<QTimer> ticker_;
  QString copy_;  // a 16-bit copy of the file, removed with the player
  std::optional<int> source_;
  std::optional<int> voice_;
  double durationMs_ = 0;
  double startMs_ = 0;  // where the next voice starts
  double volume_ = 1;
  bool initialized_ = false;
  bool playing_ = false;
  bool ended_ = false;
  bool looping_ = false;
  std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

}  // namespace kelvo
