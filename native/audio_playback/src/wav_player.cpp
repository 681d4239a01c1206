#include "wav_player.h"

#include "audio_engine.h"
#include "audio_source.h"
#include "wav_copy.h"
#include "wav_layout.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <atomic>

namespace kelvo {
namespace {

using std::chrono::microseconds;

constexpr auto kTick = std::chrono::milliseconds(50);

std::atomic<std::int64_t>& loadLimitMs() {
  static std::atomic<std::int64_t> limit{20'000};
  return limit;
}

// This service's engine, started on the first WAV played: it shares
// nothing with any other part of the program.
AudioEngine& engine() { return AudioEngine::instance(); }

QCoro::Task<void> waitFor(std::chrono::milliseconds length) {
  QTimer tick;
  tick.setSingleShot(true);
  tick.start(length);
  co_await tick;
}

}  // namespace

bool isWavFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;  // a pipe or a device would never answer
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return isWavHead(file.read(12));
}

void WavPlayer::setLoadLimitForTesting(std::chrono::milliseconds limit) { loadLimitMs() = limit.count(); }

WavPlayer::WavPlayer(QString path) : path_(std::move(path)), engine_(engine()) {}

WavPlayer::~WavPlayer() {
  listeners_.clear();
  ticker_.reset();
  if (voice_) engine_.stop(*voice_);
  if (source_) engine_.release(*source_);
  if (!copy_.isEmpty()) QFile::remove(copy_);
}

QCoro::Task<void> WavPlayer::initialize() {
  if (initialized_) co_return;
  const std::weak_ptr<const void> alive = alive_;  // `this` may go while loading
  AudioEngine& engine = engine_;
  if (!engine.initialized()) {
    auto starting = engine.initialize();
    co_await std::move(starting);
    if (alive.expired()) co_return;
  }
  struct Loaded {
    std::shared_ptr<const AudioSource> source;
    QString copy;  // the 16-bit copy it plays from, when it needed one
    QString error;
  };
  // The file's layout is read (and a copy made when it must be) on a
  // worker; a load that does not end in time (a stalled disk, no worker
  // free) fails instead of waiting on, and what it made goes once it ends.
  QFuture<Loaded> reading = QtConcurrent::run([path = path_] {
    Loaded loaded;
    try {
      if (needsSixteenBitCopy(path)) loaded.copy = sixteenBitCopy(path);
      loaded.source = loadWavSource(loaded.copy.isEmpty() ? path : loaded.copy);
    } catch (const std::exception& error) {
      if (!loaded.copy.isEmpty()) QFile::remove(loaded.copy);
      loaded = Loaded{nullptr, {}, QString::fromUtf8(error.what())};
    }
    return loaded;
  });
  const auto abandon = [&reading] {
    (void)reading.then([](const Loaded& late) {
      if (!late.copy.isEmpty()) QFile::remove(late.copy);
    });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(loadLimitMs().load());
  while (!reading.isFinished()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      abandon();
      throw AudioPlaybackError("it did not load in time");
    }
    auto waiting = waitFor(std::chrono::milliseconds(5));
    co_await std::move(waiting);
    if (alive.expired()) {
      abandon();
      co_return;
    }
  }
  const Loaded loaded = reading.result();
  if (!loaded.source) throw AudioPlaybackError(loaded.error.toStdString());
  copy_ = loaded.copy;
  durationMs_ = double(loaded.source->frames) * 1000.0 / loaded.source->rate;
  source_ = engine.mixer().addSource(loaded.source);
  initialized_ = true;
  listeners_.notify();
}

bool WavPlayer::voicePlays() const { return voice_ && engine_.isValid(*voice_); }

double WavPlayer::positionMs() const {
  if (voicePlays()) return engine_.positionMs(*voice_).value_or(startMs_);
  return ended_ ? durationMs_ : startMs_;
}

void WavPlayer::play() {
  if (!initialized_ || playing_) return;
  if (ended_) startMs_ = 0;  // played to its end: from the start again
  ended_ = false;
  if (!voicePlays()) {
    voice_ = engine_.play(*source_, volume_);
    if (!voice_) return;
    engine_.seek(*voice_, startMs_);
  }
  engine_.setPaused(*voice_, false);
  playing_ = true;
  if (!ticker_) {
    ticker_ = std::make_unique<QTimer>();
    QObject::connect(ticker_.get(), &QTimer::timeout, ticker_.get(), [this] { tick(); });
  }
  ticker_->start(kTick);
  listeners_.notify();
}

void WavPlayer::pause() {
  if (!initialized_) return;
  if (voicePlays()) {
    startMs_ = positionMs();
    engine_.setPaused(*voice_, true);
  }
  playing_ = false;
  if (ticker_) ticker_->stop();
  listeners_.notify();
}

QCoro::Task<void> WavPlayer::seekTo(microseconds position) {
  if (!initialized_) co_return;
  startMs_ = std::clamp(double(position.count()) / 1000.0, 0.0, durationMs_);
  ended_ = false;
  if (voicePlays()) engine_.seek(*voice_, startMs_);
  listeners_.notify();
}

void WavPlayer::setVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  if (voicePlays()) engine_.setVolume(*voice_, volume_);
  listeners_.notify();
}

void WavPlayer::setLooping(bool looping) { looping_ = looping; }

void WavPlayer::tick() {
  if (!playing_) return;
  if (!voicePlays()) {
    // The voice played to its end.
    voice_.reset();
    startMs_ = 0;
    if (looping_) {
      playing_ = false;
      play();
      return;
    }
    playing_ = false;
    ended_ = true;
    ticker_->stop();
  }
  listeners_.notify();
}

AudioValue WavPlayer::value() const {
  AudioValue value;
  value.initialized = initialized_;
  value.playing = playing_;
  value.ended = ended_;
  value.position = microseconds(std::int64_t(positionMs() * 1000));
  value.duration = microseconds(std::int64_t(durationMs_ * 1000));
  value.volume = volume_;
  return value;
}

}  // namespace kelvo
