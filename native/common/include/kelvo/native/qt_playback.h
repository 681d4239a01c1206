// The playing part the audio and video players share, on Qt Multimedia: a
// media player with an audio output (and the caller's video sink), its
// loading with a time limit, the transport, and the common fields of the
// players' values. Every change of the media player is told through
// `notify`, never after the playback is gone.
#pragma once

#include "kelvo/native/listeners.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QVideoSink;

namespace kelvo::native {

class QtPlayback {
 public:
  QtPlayback();
  ~QtPlayback();
  QtPlayback(const QtPlayback&) = delete;
  QtPlayback& operator=(const QtPlayback&) = delete;

  Listeners& listeners() { return listeners_; }
  void notify() { listeners_.notify(); }

  // Makes the media player and its audio output (once), with `sink` for
  // the pictures when given.
  void makeParts(QVideoSink* sink = nullptr);
  bool made() const { return player_ != nullptr; }
  QMediaPlayer& player() const { return *player_; }

  // Sets the source and waits until it has loaded; answers why it cannot
  // be played, or nothing. `timedOut` and `unreadable` give the words for
  // a load that takes too long and a player that fails without saying why.
  // A playback destroyed while it waits answers nothing and is not touched
  // again: the caller checks `aliveToken()` after its wait.
  QCoro::Task<std::optional<QString>> load(QUrl url, std::function<QString()> timedOut,
                                           std::function<QString()> unreadable);
  // Expires when the playback is destroyed: what a coroutine of its owner
  // checks after each wait before it touches the owner again.
  std::weak_ptr<const void> aliveToken() const { return alive_; }
  // Plays the media over and over (on) or once (off).
  void setLooping(bool looping);
  bool initialized() const { return initialized_; }
  // Marks the media as loaded and tells the listeners.
  void loaded();
  void clearError() { error_.clear(); }

  void play();
  void pause();
  // Held within the media: 0 to its length.
  void seekTo(std::chrono::microseconds position);
  // The media's length as its owner measured it, over the back end's own
  // figure (a guess for a file that states none): the values' duration and
  // the end a seek is held to. A length of 0 or less is ignored.
  void useMeasuredLength(std::chrono::microseconds length);
  void setVolume(double volume);

  // The fields every player's value has.
  template <class Value>
  void fill(Value& value) const {
    value.initialized = initialized_;
    value.volume = volume_;
    value.error = error_;
    if (!player_) return;
    value.playing = player_->playbackState() == QMediaPlayer::PlayingState;
    value.ended = player_->mediaStatus() == QMediaPlayer::EndOfMedia;
    value.position = std::chrono::microseconds(player_->position() * 1000);
    value.duration = lengthMs() * std::chrono::microseconds(1000);
    value.volume = audio_->volume();
  }

 private:
  bool hasLoaded() const;
  // The measured length, else the back end's; 0 when unknown.
  qint64 lengthMs() const;
  bool failed() const;

  // The context of every connection: gone first, so no late signal of the
  // parts below reaches a half-destroyed player.
  std::unique_ptr<QObject> context_;
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> audio_;
  Listeners listeners_;
  bool initialized_ = false;
  bool looping_ = false;
  double volume_ = 1;
  qint64 measuredMs_ = 0;  // 0: the back end's own length
  QString error_;
  std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

}  // namespace kelvo::native
