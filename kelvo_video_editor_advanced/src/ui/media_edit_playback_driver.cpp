/*
 * Turns elapsed time into a playhead position and keeps the video and sound players in step with
 * it. play records a start position and a stopwatch time; each tick works out the new position
 * from them, and sync compares it with the tracks to start or pause players. started_ holds the
 * ids already started in the current stretch, so clearing it makes the next sync start them
 * afresh. Opening and seeking are asynchronous, so the coroutines check after a wait that their
 * player is still the current one.
 */
#include "ui/media_edit_playback_driver.h"

#include "services/media_edit_playback.h"

#include "clock.h"
#include "debug_log.h"
#include "engine_binding.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kelvo {

namespace {

// Rounds to whole milliseconds and lifts negatives to zero: 1.2346 s becomes 1235000 and -0.3 s
// becomes 0, so a position before a track's start seeks to its beginning.
std::chrono::microseconds micros(double seconds) {
  return std::chrono::microseconds(std::llround(std::max(0.0, seconds) * 1000) * 1000);
}

}  // namespace

MediaEditPlayback::MediaEditPlayback(EditProject* project, TimelineView* view, std::function<void()> onChanged)
    : project_(project), view_(view), onChanged_(std::move(onChanged)) {
  timer_.setInterval(kTickMs);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

MediaEditPlayback::~MediaEditPlayback() {
  timer_.stop();
  sounds_.clear();
  video_.reset();
}

// The previous player is dropped first, even for a still. When a player is opened the generation
// moves twice, say from 4 to 6, so compare generations for equality and don't count with them.
QCoro::Task<void> MediaEditPlayback::loadVideo(TrackRef track) {
  const QPointer<MediaEditPlayback> alive(this);
  dropVideo();
  if (track->isStill) {
    if (onChanged_) onChanged_();
    co_return;
  }
  VideoPlaybackService* service = kelvo::service<VideoPlaybackService>();
  if (service == nullptr) {
    debugLog("media edit preview", QStringLiteral("there is no video playback here"));
    co_return;
  }
  std::unique_ptr<VideoPlayer> player = service->open(VideoSourceKind::file, track->path);
  VideoPlayer* opening = player.get();
  video_ = std::move(player);
  ++videoGeneration_;
  try {
    auto starting = opening->initialize();
    co_await std::move(starting);
    // Another load or a drop during the wait has replaced the player, and this pointer may dangle;
    // the later call reports its own change.
    if (!alive || video_.get() != opening) co_return;
    // The track's length is the one its probe measured: the player's own
    // is a guess for a file that states none.
    opening->useMeasuredLength(micros(track->length));
    opening->setVolume(0);
    videoReady_ = true;
  } catch (const std::exception& error) {
    debugLog("media edit preview", error);
  }
  if (alive && onChanged_) onChanged_();
}

void MediaEditPlayback::dropVideo() {
  video_.reset();
  videoReady_ = false;
  ++videoGeneration_;
}

// Whole milliseconds since play: 1234567 microseconds give 1.234.
double MediaEditPlayback::elapsedSeconds() const {
  const std::int64_t ms = (Clock::nowMicros() - stopwatchStart_) / 1000;
  return double(ms) / 1000;
}

void MediaEditPlayback::play() {
  if (project_->isEmpty() || playing_) return;
  // Within 0.05 s of the end counts as finished: with an end of 10, a playhead at 9.96 starts
  // again from the origin.
  if (view_->playhead >= project_->endTime() - 0.05) view_->playhead = project_->origin();
  playStart_ = view_->playhead;
  stopwatchStart_ = Clock::nowMicros();
  playing_ = true;
  started_.clear();
  timer_.start();
  if (onChanged_) onChanged_();
}

// Paused players stay in the map, so the next start can seek them without opening the files again.
void MediaEditPlayback::pauseAll() {
  if (video_) video_->pause();
  for (auto& [id, player] : sounds_) player->pause();
}

// Clearing started_ also calls off sounds still being prepared, since startSound looks for its id
// there before playing. The change is reported even if nothing was playing.
void MediaEditPlayback::stop() {
  timer_.stop();
  if (playing_) {
    playing_ = false;
    pauseAll();
    started_.clear();
  }
  if (onChanged_) onChanged_();
}

// Running playback is stopped and played again so that the start position and the stopwatch are
// taken anew.
void MediaEditPlayback::seek(double t) {
  const bool was = playing_;
  if (was) stop();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  view_->playhead = std::clamp(t, project_->origin(), std::max(project_->origin(), project_->endTime()));
  if (onChanged_) onChanged_();
  if (video_) {
    const double start = project_->video ? project_->video->start : 0;
    auto seeking = video_->seekTo(micros(view_->playhead - start));
    (void)seeking;
  }
  if (was) play();
}

void MediaEditPlayback::tick() {
  if (!playing_) return;
  // The position comes from the stopwatch, not from counting ticks, so a late tick causes no
  // drift. A jump over a cut moves playStart_ while the stopwatch runs on.
  const PlaybackTick step = playbackTick(*project_, playStart_, std::llround(elapsedSeconds() * 1000));
  playStart_ = step.playStart;
  if (step.jumped) {
    started_.clear();
    pauseAll();
  }
  if (step.ended) {
    // Set before stop, whose callback redraws the page with this final position.
    view_->playhead = step.time;
    stop();
    return;
  }
  view_->playhead = step.time;
  sync();
  if (onChanged_) onChanged_();
}

QCoro::Task<void> MediaEditPlayback::startVideo(double offset) {
  const QPointer<MediaEditPlayback> alive(this);
  VideoPlayer* player = video_.get();
  auto seeking = player->seekTo(micros(offset));
  co_await std::move(seeking);
  // Playback may have stopped during the seek; the player then stays paused at the new position.
  if (alive && video_.get() == player && playing_) player->play();
}

QCoro::Task<void> MediaEditPlayback::startSound(int id, QString path, double volume, bool loop) {
  const QPointer<MediaEditPlayback> alive(this);
  auto found = sounds_.find(id);
  AudioPlayer* player = found != sounds_.end() ? found->second.get() : nullptr;
  try {
    if (player == nullptr) {
      AudioPlaybackService* service = kelvo::service<AudioPlaybackService>();
      if (service == nullptr) co_return;
      std::unique_ptr<AudioPlayer> made = service->open(path);
      player = made.get();
      // Stored before the wait so that dropSound can remove it meanwhile; the check afterwards
      // then sees a different player or none.
      sounds_[id] = std::move(made);
      auto starting = player->initialize();
      co_await std::move(starting);
      if (!alive || soundPlayer(id) != player) co_return;
    }
    // The track is looked up again because it may have been removed while the player opened.
    const auto track = std::find_if(project_->audio.begin(), project_->audio.end(),
                                    [id](const TrackRef& sound) { return sound->id == id; });
    if (track == project_->audio.end() || !started_.count(id)) co_return;
    auto seeking = player->seekTo(micros(soundOffset(**track, view_->playhead)));
    co_await std::move(seeking);
    if (!alive || soundPlayer(id) != player || !started_.count(id)) co_return;
    // An extended sound starts again at its end while its track plays.
    player->setLooping(loop);
    player->setVolume(std::clamp(volume, 0.0, 1.0));
    player->play();
  } catch (const std::exception& error) {
    debugLog("media edit preview", error);
  }
}

void MediaEditPlayback::sync() {
  const double t = view_->playhead;
  // A video that isn't ready is not marked as started, so the first tick after it has loaded
  // starts it at the offset reached by then.
  if (const TrackRef& main = project_->video; main && videoReady_ && video_) {
    const bool inside = playsAt(*main, t);
    const bool wasStarted = started_.count(main->id) > 0;
    if (inside && !wasStarted) {
      started_.insert(main->id);
      (void)startVideo(std::min(t - main->start, main->length));
    } else if (!inside && wasStarted) {
      started_.erase(main->id);
      video_->pause();
    } else if (inside && t - main->start >= main->length - 0.05) {
      video_->pause();  // an extended video holds its last frame
    }
  }
  for (const TrackRef& sound : project_->audio) {
    const bool inside = playsAt(*sound, t);
    const bool wasStarted = started_.count(sound->id) > 0;
    if (inside && !wasStarted) {
      // Marked before the call, because with an existing player startSound reaches its check of
      // started_ without waiting and would give up.
      started_.insert(sound->id);
      (void)startSound(sound->id, sound->path, sound->volume, sound->extendedTo.has_value());
    } else if (!inside && wasStarted) {
      started_.erase(sound->id);
      if (AudioPlayer* player = soundPlayer(sound->id)) player->pause();
    }
  }
}

void MediaEditPlayback::setSoundVolume(int id, double volume) {
  if (AudioPlayer* player = soundPlayer(id)) player->setVolume(std::clamp(volume, 0.0, 1.0));
}

// Both entries go, so if the track is still playing the next sync opens a new player from its
// current path.
void MediaEditPlayback::dropSound(int id) {
  sounds_.erase(id);
  started_.erase(id);
}

void MediaEditPlayback::dropAllSounds() {
  sounds_.clear();
  started_.clear();
}

AudioPlayer* MediaEditPlayback::soundPlayer(int id) const {
  const auto found = sounds_.find(id);
  return found != sounds_.end() ? found->second.get() : nullptr;
}

}  // namespace kelvo
