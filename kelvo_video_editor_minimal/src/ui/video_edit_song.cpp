// The simple video editor's song: picking and removing it, its volume, and
// playing it beside the video from the trim's start.
#include "ui/video_edit_page.h"

#include "kelvo/file_dialogs/file_dialogs_service.h"

#include "engine_binding.h"
#include "still_shown.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kelvo {
namespace {

using std::chrono::milliseconds;

}  // namespace

QCoro::Task<void> VideoEditPage::playSong() {
  auto* sounds = service<AudioPlaybackService>();
  if (!sounds || !edit_.song) co_return;
  const std::weak_ptr<int> alive = alive_;
  if (!songPlayer_ || songPlayerPath_ != *edit_.song) {
    songPlayer_ = sounds->open(*edit_.song);
    songPlayerPath_ = *edit_.song;
    AudioPlayer* opening = songPlayer_.get();
    auto initializing = opening->initialize();
    co_await std::move(initializing);
    if (alive.expired() || songPlayer_.get() != opening) co_return;
  }
  AudioPlayer* song = songPlayer_.get();
  song->setVolume(edit_.songVolume);
  // Where the video is now: making the song ready (a 16-bit copy first)
  // takes a while, and the video plays on meanwhile.
  if (!player_ || !edit_.trim) co_return;
  const std::int64_t fromMs = player_->value().position.count() / 1000 - std::llround(edit_.trim->start);
  auto seeking = song->seekTo(milliseconds(std::max<std::int64_t>(0, fromMs)));
  co_await std::move(seeking);
  if (alive.expired() || songPlayer_.get() != song) co_return;
  // The video may have been paused meanwhile.
  if (player_ && player_->value().playing) song->play();
}

void VideoEditPage::setSongVolume(double volume, bool dragEnded) {
  edit_.songVolume = std::clamp(volume, 0.0, 1.0);
  if (songPlayer_) songPlayer_->setVolume(edit_.songVolume);
  if (dragEnded) keepDraft();
}

QCoro::Task<void> VideoEditPage::pickSong() {
  auto shown = stillShown(this);
  auto* dialogs = service<FileDialogs>();
  if (!dialogs) co_return;
  auto asking = dialogs->openLocation(QStringLiteral("Songs"),
                                      {QStringLiteral("Songs (*.mp3 *.m4a *.aac *.wav *.ogg *.flac *.opus)")});
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || !shown) co_return;
  songPlayer_.reset();
  edit_.song = *chosen;
  edit_.songName = QFileInfo(*chosen).fileName();
  keepDraft();
  rebuild();
}

void VideoEditPage::removeSong() {
  songPlayer_.reset();
  edit_.song.reset();
  edit_.songName.clear();
  keepDraft();
  rebuild();
}

}  // namespace kelvo
