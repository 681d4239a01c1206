#include "audio_output.h"

#include <algorithm>

namespace kelvo {
namespace {

constexpr int kBlockFrames = 1024;
// The silent sink never catches up more than this after a stall.
constexpr qint64 kMostBehind = Mixer::kRate / 2;
// How long a stream may take to begin playing (the time this thread was
// held, told by late watches, not counted).
constexpr qint64 kConnectMs = 4000;
// A library whose loop has not turned for this long hangs: its stream is
// left, whatever it says.
constexpr qint64 kLoopStallMs = 900;
// A playing stream that has taken no frame for this long has a server that
// no longer answers (a sink may take a second or two of frames at once).
constexpr qint64 kStallMs = 3000;
// A watch that comes this late says this thread was held: the time since
// the last one counts for no stall.
constexpr qint64 kLateWatchMs = 250;
constexpr int kWatchMs = 50;

}  // namespace

// The timers are children, so they move to the mixer's thread with it.
AudioOutput::AudioOutput(Mixer& mixer, bool server)
    : mixer_(mixer), server_(server), watchTimer_(this), silentTimer_(this) {
  block_.resize(kBlockFrames * 2);
  watchTimer_.setInterval(kWatchMs);
  QObject::connect(&watchTimer_, &QTimer::timeout, this, &AudioOutput::watch);
  silentTimer_.setTimerType(Qt::PreciseTimer);
  silentTimer_.setInterval(10);
  QObject::connect(&silentTimer_, &QTimer::timeout, this, &AudioOutput::silentTick);
}

AudioOutput::~AudioOutput() { answer(false); }

void AudioOutput::start(std::shared_ptr<QPromise<bool>> aloud) {
  mixer_.setLive(true);
  answer_ = std::move(aloud);
  answer_->start();
  // The clock plays until the server does.
  startSilent();
  if (server_) {
    connectStream();
  } else {
    answer(false);
  }
}

void AudioOutput::tryServer() {
  if (server_ && !stream_ && silentTimer_.isActive()) connectStream();
}

void AudioOutput::connectStream() {
  stream_ = std::make_unique<PulseStream>(mixer_);
  connecting_.restart(0);
  sinceWatched_.start();
  beats_.restart(0);
  watchTimer_.start();
}

void AudioOutput::watch() {
  if (!stream_) return;
  const qint64 gap = sinceWatched_.restart();
  const bool late = gap > kLateWatchMs;
  if (beats_.stalled(stream_->beats(), gap, late, kLoopStallMs)) {
    dropStream();
    return;
  }
  switch (stream_->state()) {
    case PulseStream::State::connecting:
      if (connecting_.stalled(0, gap, late, kConnectMs)) dropStream();
      break;
    case PulseStream::State::playing:
      if (!aloud_) {
        stopSilent();
        stream_->takeOver();
        taken_.restart(stream_->framesTaken());
        aloud_ = true;
        answer(true);
        emit found();
        break;
      }
      if (taken_.stalled(stream_->framesTaken(), gap, late, kStallMs)) dropStream();
      break;
    case PulseStream::State::failed:
      dropStream();
      break;
  }
}

void AudioOutput::dropStream() {
  watchTimer_.stop();
  // It takes nothing more from the mixer from here on; its ending is its own.
  stream_.reset();
  if (!aloud_) {
    answer(false);
    return;
  }
  aloud_ = false;
  mixer_.pauseAll();
  startSilent();
  emit lost();
}

void AudioOutput::answer(bool aloud) {
  if (!answer_) return;
  answer_->addResult(aloud);
  answer_->finish();
  answer_.reset();
}

void AudioOutput::startSilent() {
  if (silentTimer_.isActive()) return;
  rendered_ = 0;
  clock_.start();
  silentTimer_.start();
}

void AudioOutput::stopSilent() { silentTimer_.stop(); }

void AudioOutput::silentTick() {
  const qint64 due = clock_.nsecsElapsed() * Mixer::kRate / 1'000'000'000;
  if (due - rendered_ > kMostBehind) rendered_ = due - kMostBehind;
  while (rendered_ < due) {
    const int n = int(std::min<qint64>(kBlockFrames, due - rendered_));
    mixer_.render(block_.data(), n);
    rendered_ += n;
  }
}

void AudioOutput::shutDown() {
  watchTimer_.stop();
  silentTimer_.stop();
  stream_.reset();
  aloud_ = false;
  answer(false);
}

}  // namespace kelvo
