// The media editor's playback: the playhead moves in real time from a
// stopwatch, jumps over the kept cuts and stops at the project's end; one
// muted video player follows the main track and one audio player per sound
// track plays it (the main video's own sound plays through its linked
// track). A track's player is started once per stretch of playback, at its
// offset, so steady playback sends the players nothing.
#pragma once

#include "services/media_edit_model.h"
#include "ui/media_edit_timeline.h"

#include "kelvo/audio_playback/audio_playback_service.h"
#include "kelvo/video_player/video_player_service.h"

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace kelvo {

class MediaEditPlayback final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 40;

  // `onChanged` is the page's rebuild after the playhead or the state moved.
  MediaEditPlayback(EditProject* project, TimelineView* view, std::function<void()> onChanged);
  ~MediaEditPlayback() override;

  // Opens a muted video player on the main track's file; a file it cannot
  // open leaves the preview without a player (written to the debug log).
  // A still photo needs no player: the preview draws it from its file.
  QCoro::Task<void> loadVideo(TrackRef track);
  void dropVideo();
  VideoPlayer* videoPlayer() const { return videoReady_ ? video_.get() : nullptr; }
  // Counts the video players made: a view drawn for one generation is not
  // another player's, even when the new player sits at the old address.
  std::uint64_t videoGeneration() const { return videoGeneration_; }

  void play();
  void stop();
  void seek(double t);
  void skip(double d) { seek(view_->playhead + d); }
  // One step of the 40 ms timer (public so tests can step it).
  void tick();
  bool playing() const { return playing_; }

  // A sound's player follows its volume (at most 1).
  void setSoundVolume(int id, double volume);
  // Drops a sound's player (its track went or its file changed).
  void dropSound(int id);
  void dropAllSounds();
  AudioPlayer* soundPlayer(int id) const;

 private:
  void sync();
  void pauseAll();
  // Starts a sound track's player where the track is at the playhead when
  // the player is ready: making it ready (a 16-bit copy first) takes a
  // while, and the picture runs on meanwhile.
  QCoro::Task<void> startSound(int id, QString path, double volume, bool loop);
  QCoro::Task<void> startVideo(double offset);
  double elapsedSeconds() const;

  EditProject* project_;
  TimelineView* view_;
  std::function<void()> onChanged_;
  std::unique_ptr<VideoPlayer> video_;
  bool videoReady_ = false;
  std::uint64_t videoGeneration_ = 0;
  std::map<int, std::unique_ptr<AudioPlayer>> sounds_;
  std::set<int> started_;
  QTimer timer_;
  std::int64_t stopwatchStart_ = 0;
  double playStart_ = 0;
  bool playing_ = false;
};

}  // namespace kelvo
