#include "qt_video_player.h"

#include "gst_plugins.h"
#include "video_frame_view.h"

#include <QFileInfo>
#include <QMediaMetaData>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kelvo {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr auto kLoadTimeout = std::chrono::seconds(20);

QUrl urlOf(VideoSourceKind kind, const QString& source) {
  if (kind == VideoSourceKind::file) return QUrl::fromLocalFile(source);
  return QUrl(source);
}

QString statusWords(QMediaPlayer::MediaStatus status) {
  switch (status) {
    case QMediaPlayer::InvalidMedia: return QStringLiteral("the file is not a video this player can read");
    case QMediaPlayer::NoMedia: return QStringLiteral("there is nothing to play");
    default: return QStringLiteral("it did not load in time");
  }
}

}  // namespace

QtVideoPlayer::QtVideoPlayer(VideoSourceKind kind, QString source)
    : kind_(kind), source_(std::move(source)), context_(std::make_unique<QObject>()),
      frame_(std::make_shared<SharedFrame>()) {}

void QtVideoPlayer::makeParts() {
  player_ = std::make_unique<QMediaPlayer>();
  audio_ = std::make_unique<QAudioOutput>();
  sink_ = std::make_unique<QVideoSink>();
  player_->setAudioOutput(audio_.get());
  player_->setVideoSink(sink_.get());
  QObject* context = context_.get();
  QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, context,
                   [this](const QVideoFrame& frame) { frameArrived(frame); });
  QObject::connect(player_.get(), &QMediaPlayer::positionChanged, context, [this] { notify(); });
  QObject::connect(player_.get(), &QMediaPlayer::durationChanged, context, [this] { notify(); });
  QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, context, [this] { notify(); });
  QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, context, [this] { notify(); });
  QObject::connect(audio_.get(), &QAudioOutput::volumeChanged, context, [this] { notify(); });
  QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, context,
                   [this](QMediaPlayer::Error, const QString& text) {
                     error_ = text.isEmpty() ? QStringLiteral("the player failed") : text;
                     notify();
                   });
}

QtVideoPlayer::~QtVideoPlayer() {
  context_.reset();  // no more frames or changes from here on
  listeners_.clear();
  if (player_) {
    player_->stop();
    player_->setVideoSink(nullptr);
  }
}

bool QtVideoPlayer::failed() const {
  return player_->error() != QMediaPlayer::NoError || player_->mediaStatus() == QMediaPlayer::InvalidMedia;
}

QCoro::Task<void> QtVideoPlayer::initialize() {
  if (initialized_) co_return;
  if (kind_ == VideoSourceKind::file && !QFileInfo(source_).isFile())
    throw VideoPlaybackError("the file is missing");
  if (const auto missing = missingPlaybackPlugins()) throw VideoPlaybackError(missing->toStdString());
  error_.clear();
  if (!player_) makeParts();
  player_->setSource(urlOf(kind_, source_));
  const auto deadline = std::chrono::steady_clock::now() + kLoadTimeout;
  auto loaded = [this] {
    const auto status = player_->mediaStatus();
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
           status == QMediaPlayer::BufferingMedia;
  };
  while (!loaded() && !failed()) {
    if (std::chrono::steady_clock::now() >= deadline) throw VideoPlaybackError(statusWords(player_->mediaStatus()).toStdString());
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(milliseconds(20));
    co_await tick;
  }
  if (failed()) {
    const QString why = !error_.isEmpty() ? error_
                        : !player_->errorString().isEmpty() ? player_->errorString()
                                                            : statusWords(player_->mediaStatus());
    throw VideoPlaybackError(why.toStdString());
  }
  const QSize resolution = player_->metaData().value(QMediaMetaData::Resolution).toSize();
  if (resolution.width() > 0 && resolution.height() > 0)
    frameAspect_ = double(resolution.width()) / resolution.height();
  initialized_ = true;
  notify();
}

void QtVideoPlayer::play() {
  if (!initialized_) return;
  player_->play();
}

void QtVideoPlayer::pause() {
  if (!initialized_) return;
  player_->pause();
}

QCoro::Task<void> QtVideoPlayer::seekTo(microseconds position) {
  if (!initialized_) co_return;
  qint64 millis = std::max<qint64>(0, position.count() / 1000);
  if (player_->duration() > 0) millis = std::min(millis, player_->duration());
  player_->setPosition(millis);
  notify();
}

void QtVideoPlayer::setVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  if (audio_) audio_->setVolume(float(volume_));
  else notify();
}

VideoValue QtVideoPlayer::value() const {
  VideoValue value;
  value.initialized = initialized_;
  value.volume = volume_;
  value.error = error_;
  if (!player_) return value;
  value.playing = player_->playbackState() == QMediaPlayer::PlayingState;
  value.ended = player_->mediaStatus() == QMediaPlayer::EndOfMedia;
  value.position = microseconds(player_->position() * 1000);
  value.duration = microseconds(std::max<qint64>(0, player_->duration()) * 1000);
  value.aspectRatio = frameAspect_;
  value.volume = audio_->volume();
  return value;
}

QImage QtVideoPlayer::currentFrame() const {
  return frame_->frame.isValid() ? frame_->frame.toImage() : QImage();
}

QWidget* QtVideoPlayer::createView(QWidget* parent) {
  auto* view = new VideoFrameView(frame_, parent);
  frame_->views.emplace_back(view);
  return view;
}

int QtVideoPlayer::subscribe(Listener listener) { return listeners_.subscribe(std::move(listener)); }

void QtVideoPlayer::unsubscribe(int id) { listeners_.unsubscribe(id); }

void QtVideoPlayer::frameArrived(const QVideoFrame& frame) {
  if (!frame.isValid()) return;
  frame_->frame = frame;
  const QSize size = frame.size();
  bool aspectChanged = false;
  if (size.width() > 0 && size.height() > 0) {
    const double aspect = double(size.width()) / size.height();
    if (frameAspect_ <= 0 || std::abs(aspect - frameAspect_) > 1e-3) {
      frameAspect_ = aspect;
      aspectChanged = true;
    }
  }
  std::erase_if(frame_->views, [](const QPointer<QWidget>& view) { return view.isNull(); });
  for (const auto& view : frame_->views) view->update();
  if (aspectChanged) notify();
}

void QtVideoPlayer::notify() { listeners_.notify(); }

}  // namespace kelvo
