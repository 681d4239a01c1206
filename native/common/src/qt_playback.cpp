/*
 * Drives a Qt media player and its audio output, and turns their signals into one argument-free
 * notification. The order of calls matters: makeParts with the sink, then load, then loaded from
 * the owner, since load does not mark success itself. Until loaded has run, play, pause and seekTo
 * do nothing. Volume and looping may be set earlier: they are kept here and applied when the parts
 * are made.
 */
#include "kelvo/native/qt_playback.h"

#include <QTimer>
#include <QVideoSink>

#include <qcoro/qcorotimer.h>

namespace kelvo::native {
namespace {

constexpr auto kLoadTimeout = std::chrono::seconds(20);

}  // namespace

QtPlayback::QtPlayback() : context_(std::make_unique<QObject>()) {}

QtPlayback::~QtPlayback() {
  context_.reset();  // no more changes from here on
  listeners_.clear();
  if (player_) {
    player_->stop();
    player_->setVideoSink(nullptr);
  }
}

void QtPlayback::makeParts(QVideoSink* sink) {
  // Only the first call counts, and load calls this without a sink, so a sink must be handed over
  // before loading.
  if (player_) return;
  player_ = std::make_unique<QMediaPlayer>();
  audio_ = std::make_unique<QAudioOutput>();
  audio_->setVolume(float(volume_));
  player_->setLoops(looping_ ? QMediaPlayer::Infinite : QMediaPlayer::Once);
  player_->setAudioOutput(audio_.get());
  if (sink) player_->setVideoSink(sink);
  QObject* context = context_.get();
  const auto tell = [this] { notify(); };
  QObject::connect(player_.get(), &QMediaPlayer::positionChanged, context, tell);
  QObject::connect(player_.get(), &QMediaPlayer::durationChanged, context, tell);
  QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, context, tell);
  QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, context, tell);
  QObject::connect(audio_.get(), &QAudioOutput::volumeChanged, context, tell);
  QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, context,
                   [this](QMediaPlayer::Error, const QString& text) {
                     // Set before pause(), whose state change can itself notify: listeners then
                     // already find the error.
                     error_ = text.isEmpty() ? QStringLiteral("the player failed") : text;
                     // A failure while it plays (the sound server went away)
                     // leaves the back end playing nothing: it pauses where
                     // it stopped instead of being told as playing on.
                     if (player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
                     notify();
                   });
}

bool QtPlayback::hasLoaded() const {
  const auto status = player_->mediaStatus();
  return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
         status == QMediaPlayer::BufferingMedia;
}

bool QtPlayback::failed() const {
  return player_->error() != QMediaPlayer::NoError || player_->mediaStatus() == QMediaPlayer::InvalidMedia;
}

QCoro::Task<std::optional<QString>> QtPlayback::load(QUrl url, std::function<QString()> timedOut,
                                                     std::function<QString()> unreadable) {
  makeParts();
  player_->setSource(url);
  const auto deadline = std::chrono::steady_clock::now() + kLoadTimeout;
  const std::weak_ptr<const void> alive = alive_;  // `this` may go while waiting
  // Polls the status every 20 ms while the event loop runs on; a source that has settled by now
  // skips the wait.
  while (!hasLoaded() && !failed()) {
    if (std::chrono::steady_clock::now() >= deadline) co_return std::optional<QString>(timedOut());
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(std::chrono::milliseconds(20));
    co_await tick;
    // Must come before the loop condition reads player_ again; `alive` is in the coroutine's own
    // frame, so it outlives the playback.
    if (alive.expired()) co_return std::nullopt;
  }
  if (failed()) co_return std::optional<QString>(!error_.isEmpty() ? error_ : unreadable());
  co_return std::nullopt;
}

void QtPlayback::loaded() {
  initialized_ = true;
  notify();
}

void QtPlayback::play() {
  if (initialized_) player_->play();
}

void QtPlayback::pause() {
  if (initialized_) player_->pause();
}

void QtPlayback::seekTo(std::chrono::microseconds position) {
  if (!initialized_) return;
  qint64 millis = std::max<qint64>(0, position.count() / 1000);
  // With a length of 90500 ms, a seek to 95 s lands on 90500; while the length is unknown (0),
  // only the lower bound holds.
  if (lengthMs() > 0) millis = std::min(millis, lengthMs());
  player_->setPosition(millis);
  notify();
}

void QtPlayback::useMeasuredLength(std::chrono::microseconds length) {
  const qint64 millis = length.count() / 1000;
  // Whole milliseconds count, so 999 microseconds become 0 and are ignored; an unchanged length
  // notifies nobody.
  if (millis <= 0 || millis == measuredMs_) return;
  measuredMs_ = millis;
  notify();
}

qint64 QtPlayback::lengthMs() const {
  if (measuredMs_ > 0) return measuredMs_;
  return player_ ? std::max<qint64>(0, player_->duration()) : 0;
}

void QtPlayback::setLooping(bool looping) {
  looping_ = looping;
  if (player_) player_->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

void QtPlayback::setVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  // The audio output's volumeChanged signal notifies the listeners; before it exists, that has to
  // be done here.
  if (audio_) audio_->setVolume(float(volume_));
  else notify();
}

}  // namespace kelvo::native
