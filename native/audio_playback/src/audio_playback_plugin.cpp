#include "kelvo/audio_playback/audio_playback_service.h"
#include "kelvo/native/listeners.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <vector>

namespace {

using std::chrono::microseconds;

constexpr auto kLoadTimeout = std::chrono::seconds(20);

class QtAudioPlayer final : public kelvo::AudioPlayer {
 public:
  explicit QtAudioPlayer(QString path) : path_(std::move(path)), context_(std::make_unique<QObject>()) {}
  ~QtAudioPlayer() override {
    context_.reset();
    listeners_.clear();
    if (player_) player_->stop();
  }

  QCoro::Task<void> initialize() override {
    if (initialized_) co_return;
    if (!QFileInfo(path_).isFile()) throw kelvo::AudioPlaybackError("the file is missing");
    if (!player_) makeParts();
    player_->setSource(QUrl::fromLocalFile(path_));
    const auto deadline = std::chrono::steady_clock::now() + kLoadTimeout;
    while (!loaded() && !failed()) {
      if (std::chrono::steady_clock::now() >= deadline) throw kelvo::AudioPlaybackError("it did not load in time");
      QTimer tick;
      tick.setSingleShot(true);
      tick.start(std::chrono::milliseconds(20));
      co_await tick;
    }
    if (failed()) {
      const QString why = !error_.isEmpty() ? error_ : QStringLiteral("the file is not a sound this player can read");
      throw kelvo::AudioPlaybackError(why.toStdString());
    }
    initialized_ = true;
    notify();
  }
  void play() override {
    if (initialized_) player_->play();
  }
  void pause() override {
    if (initialized_) player_->pause();
  }
  QCoro::Task<void> seekTo(microseconds position) override {
    if (!initialized_) co_return;
    qint64 millis = std::max<qint64>(0, position.count() / 1000);
    if (player_->duration() > 0) millis = std::min(millis, player_->duration());
    player_->setPosition(millis);
  }
  void setVolume(double volume) override {
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (audio_) audio_->setVolume(float(volume_));
    else notify();
  }
  kelvo::AudioValue value() const override {
    kelvo::AudioValue value;
    value.initialized = initialized_;
    value.volume = volume_;
    value.error = error_;
    if (!player_) return value;
    value.playing = player_->playbackState() == QMediaPlayer::PlayingState;
    value.ended = player_->mediaStatus() == QMediaPlayer::EndOfMedia;
    value.position = microseconds(player_->position() * 1000);
    value.duration = microseconds(std::max<qint64>(0, player_->duration()) * 1000);
    value.volume = audio_->volume();
    return value;
  }
  int subscribe(Listener listener) override { return listeners_.subscribe(std::move(listener)); }
  void unsubscribe(int id) override { listeners_.unsubscribe(id); }

 private:
  void makeParts() {
    player_ = std::make_unique<QMediaPlayer>();
    audio_ = std::make_unique<QAudioOutput>();
    audio_->setVolume(float(volume_));
    player_->setAudioOutput(audio_.get());
    QObject* context = context_.get();
    for (auto signal : {&QMediaPlayer::positionChanged, &QMediaPlayer::durationChanged})
      QObject::connect(player_.get(), signal, context, [this] { notify(); });
    QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, context, [this] { notify(); });
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, context, [this] { notify(); });
    QObject::connect(audio_.get(), &QAudioOutput::volumeChanged, context, [this] { notify(); });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, context,
                     [this](QMediaPlayer::Error, const QString& text) {
                       error_ = text.isEmpty() ? QStringLiteral("the player failed") : text;
                       notify();
                     });
  }
  bool loaded() const {
    const auto status = player_->mediaStatus();
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
           status == QMediaPlayer::BufferingMedia;
  }
  bool failed() const {
    return player_->error() != QMediaPlayer::NoError || player_->mediaStatus() == QMediaPlayer::InvalidMedia;
  }
  void notify() { listeners_.notify(); }

  QString path_;
  std::unique_ptr<QObject> context_;
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> audio_;
  bool initialized_ = false;
  double volume_ = 1;
  QString error_;
  kelvo::native::Listeners listeners_;
};

class Implementation final : public kelvo::AudioPlaybackService {
 public:
  Implementation() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  }
  std::unique_ptr<kelvo::AudioPlayer> open(const QString& path) override {
    return std::make_unique<QtAudioPlayer>(path);
  }
};

}  // namespace

void KelvoAudioPlaybackRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::AudioPlaybackService>(registrar, new Implementation());
}

namespace kelvo {
KELVO_SERVICE_EXPORT AudioPlaybackService* makeAudioPlaybackServiceForTesting();
AudioPlaybackService* makeAudioPlaybackServiceForTesting() { return new Implementation(); }
}  // namespace kelvo
