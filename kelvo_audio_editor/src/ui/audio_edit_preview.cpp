// The sound editor's preview: Play/Pause, the 50 ms tick that follows the
// voice, moving the play line, and the output settings heard live.
#include "ui/audio_edit_page.h"

#include "audio_engine.h"
#include "services/audio_edit_texts.h"

#include "debug_log.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kelvo {

// The end is exclusive: tick() lets the voice run while its position is below this value. With no
// selection it is the full length, which is 0 before a sound is open.
std::int64_t AudioEditPage::playEnd() const { return selection_ ? selection_->second : length(); }

void AudioEditPage::stopTicker() {
  if (!ticker_) return;
  ticker_->stop();
  // tick() gets here from the timer's own timeout signal, so the timer is deleted only once
  // control is back in the event loop; a plain delete would destroy the sender while it is still
  // emitting.
  ticker_->deleteLater();
  ticker_ = nullptr;
}

void AudioEditPage::pausePreview() {
  if (voice_ && engine_.isValid(*voice_)) engine_.setPaused(*voice_, true);
  stopTicker();
  if (playing_) {
    playing_ = false;
    refresh();
  }
}

void AudioEditPage::releaseVoiceAndSource() {
  // The voice was started from the source, so it is stopped before the source is released. With
  // source_ empty, playPause() does nothing until a new source is set.
  if (voice_) engine_.stop(*voice_);
  voice_.reset();
  appliedPitch_.reset();
  if (source_) engine_.release(*source_);
  source_.reset();
}

void AudioEditPage::playPause() {
  if (!source_ || busy_) return;
  if (playing_ && voice_) {
    pausePreview();
    return;
  }
  std::int64_t from = playLine_;
  if (selection_ && (playLine_ < selection_->first || playLine_ >= selection_->second)) from = selection_->first;
  // A start in the last 10 ms wraps to the beginning: in a sound of 5000 ms, 4990 and later become
  // 0.
  if (from >= length() - 10) from = 0;
  if (!voice_ || !engine_.isValid(*voice_)) {
    voice_ = engine_.play(*source_, volume_);
    appliedPitch_.reset();
    if (!voice_) return;
  }
  // Position, speed, volume and pitch are all set before the pause is lifted, so a reused voice
  // does not resume at its old place or with old settings.
  engine_.seek(*voice_, double(from));
  applyAll();
  engine_.setPaused(*voice_, false);
  stopTicker();
  ticker_ = new QTimer(this);
  ticker_->setInterval(50);
  connect(ticker_, &QTimer::timeout, this, &AudioEditPage::tick);
  ticker_->start();
  playing_ = true;
  playLine_ = from;
  refresh();
}

void AudioEditPage::tick() {
  if (!voice_) return;
  if (!engine_.isValid(*voice_)) {
    // It played out.
    stopTicker();
    playing_ = false;
    refresh();
    return;
  }
  const auto pos = std::int64_t(engine_.positionMs(*voice_).value_or(0));
  if (pos < playEnd()) {
    playLine_ = pos;
    // When the voice leaves the visible part, the view jumps so that it starts at the voice, with
    // its width unchanged. In a 5000 ms sound with a view 1000 wide, position 1020 gives 1020 to
    // 2020, while 4800 is held back to 4000 to 5000.
    if (pos < view_.first || pos > view_.second) {
      const std::int64_t width = view_.second - view_.first;
      const std::int64_t start = std::clamp<std::int64_t>(pos, 0, std::max<std::int64_t>(length() - width, 0));
      view_ = {start, start + width};
    }
  } else {
    // The voice is paused at the end, not stopped, so playPause() can seek it and use it again.
    engine_.setPaused(*voice_, true);
    stopTicker();
    playing_ = false;
    playLine_ = selection_ ? selection_->first : 0;
  }
  refresh();
}

void AudioEditPage::moveTo(std::int64_t ms) {
  playLine_ = ms;
  if (voice_ && engine_.isValid(*voice_)) engine_.seek(*voice_, double(ms));
  refresh();
}

void AudioEditPage::applyAll() {
  if (!voice_ || !engine_.isValid(*voice_)) return;
  engine_.setSpeed(*voice_, speed_);
  engine_.setVolume(*voice_, volume_);
  applyPitch();
}

void AudioEditPage::applyPitch() {
  if (!source_ || !voice_) return;
  const double value = previewPitchFilter(keepPitch_, semitones_, speed_);
  try {
    // A failure here is logged and playback goes on; appliedPitch_ then still holds the last value
    // that was accepted.
    engine_.setPitch(*voice_, value);
    appliedPitch_ = value;
  } catch (const std::exception& error) {
    debugLog("preview pitch", error);
  }
}

void AudioEditPage::setVolume(double volume, bool released) {
  volume_ = std::clamp(volume, 0.1, 3.0);
  applyAll();
  if (released) keepDraft();
  refresh();
}

void AudioEditPage::setSpeed(double speed, bool released) {
  speed_ = std::clamp(speed, 0.5, 2.0);
  applyAll();
  if (released) keepDraft();
  refresh();
}

void AudioEditPage::setKeepPitch(bool keep) {
  keepPitch_ = keep;
  applyPitch();
  keepDraft();
  refresh();
}

void AudioEditPage::setSemitones(double semitones, bool released) {
  semitones_ = std::clamp(semitones, -12.0, 12.0);
  applyPitch();
  if (released) keepDraft();
  refresh();
}

}  // namespace kelvo
