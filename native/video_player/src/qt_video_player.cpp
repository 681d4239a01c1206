#include "qt_video_player.h"

#include "gst_plugins.h"
#include "kelvo/ffmpeg_runner/rotation_tag.h"
#include "rotation_probe.h"
#include "video_frame_view.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <QFileInfo>
#include <QMediaMetaData>
#include <QUrl>


#include <algorithm>
#include <chrono>
#include <cmath>

namespace kelvo {
namespace {

using std::chrono::microseconds;

QUrl urlOf(VideoSourceKind kind, const QString& source) {
  if (kind == VideoSourceKind::file) return QUrl::fromLocalFile(source);
  return QUrl(source);
}

constexpr auto kSeekPatience = std::chrono::seconds(3);
constexpr microseconds kArrivedWithin = std::chrono::milliseconds(60);
constexpr microseconds kPlayingWithin = std::chrono::milliseconds(600);


QCoro::Task<void> tick() {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(std::chrono::milliseconds(10));
  co_await timer;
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

QtVideoPlayer::~QtVideoPlayer() { context_.reset(); }

QCoro::Task<void> QtVideoPlayer::initialize() {
  if (playback_.initialized()) co_return;
  if (kind_ == VideoSourceKind::file && !QFileInfo(source_).isFile())
    throw VideoPlaybackError("the file is missing");
  if (const auto missing = missingPlaybackPlugins()) throw VideoPlaybackError(missing->toStdString());
  playback_.clearError();
  // Made once the back end's plug-ins are known to be there.
  if (!sink_) {
    sink_ = std::make_unique<QVideoSink>();
    QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, context_.get(),
                     [this](const QVideoFrame& frame) { frameArrived(frame); });
    playback_.makeParts(sink_.get());
  }
  const QMediaPlayer* player = &playback_.player();
  const auto status = [player] { return statusWords(player->mediaStatus()); };
  const auto unreadable = [player, status] {
    return !player->errorString().isEmpty() ? player->errorString() : status();
  };
  const std::weak_ptr<int> alive = alive_;  // `this` may go while loading
  auto loading = playback_.load(urlOf(kind_, source_), status, unreadable);
  const std::optional<QString> why = co_await std::move(loading);
  if (alive.expired()) co_return;
  if (why) throw VideoPlaybackError(why->toStdString());
  const QMediaMetaData meta = playback_.player().metaData();
  tagRotation_ = quarterTurnDegrees(meta.value(QMediaMetaData::Orientation).toDouble());
  if (kind_ == VideoSourceKind::file && tagRotation_ == 0) {
    auto probing = probeRotation(source_);
    const int tagged = co_await std::move(probing);
    if (alive.expired()) co_return;
    tagRotation_ = tagged;
  }
  // The back end's pictures may come turned already or not: until the
  // first one tells, the views turn them themselves.
  frame_->rotation = tagRotation_;
  QSize resolution = meta.value(QMediaMetaData::Resolution).toSize();
  if (tagRotation_ % 180 != 0) resolution.transpose();
  if (resolution.width() > 0 && resolution.height() > 0)
    frameAspect_ = double(resolution.width()) / resolution.height();
  playback_.loaded();
  // Paused rather than stopped, so the first picture comes at once and a
  // seek shows its place.
  playback_.pause();
}

void QtVideoPlayer::play() { playback_.play(); }

void QtVideoPlayer::pause() { playback_.pause(); }

QCoro::Task<void> QtVideoPlayer::seekTo(microseconds position) {
  if (!playback_.initialized()) co_return;
  const std::uint64_t seek = ++seeks_;
  const std::uint64_t framesBefore = frames_;
  const bool paused = !value().playing;
  playback_.seekTo(position);
  // The place it was sent to: the seek holds it within the media.
  const microseconds length = value().duration;
  const microseconds target =
      std::max(microseconds(0), length > microseconds(0) ? std::min(position, length) : position);
  const auto deadline = std::chrono::steady_clock::now() + kSeekPatience;
  const std::weak_ptr<int> alive = alive_;  // `this` may go while waiting
  while (std::chrono::steady_clock::now() < deadline) {
    auto waiting = tick();
    co_await std::move(waiting);
    if (alive.expired() || seek != seeks_) co_return;
    // Arrived once a picture came after the seek, from the new place
    // (a playing player may already have moved on a little).
    const microseconds off = std::chrono::abs(value().position - target);
    if (frames_ != framesBefore && off <= (paused ? kArrivedWithin : kPlayingWithin)) co_return;
  }
}

void QtVideoPlayer::setVolume(double volume) { playback_.setVolume(volume); }

VideoValue QtVideoPlayer::value() const {
  VideoValue value;
  playback_.fill(value);
  value.aspectRatio = frameAspect_;
  return value;
}

QImage QtVideoPlayer::currentFrame() const {
  if (!frame_->frame.isValid()) return {};
  const QImage image = frame_->frame.toImage();
  if (frame_->rotation == 0 || image.isNull()) return image;
  return image.transformed(QTransform().rotate(frame_->rotation));
}

QWidget* QtVideoPlayer::createView(QWidget* parent) {
  auto* view = new VideoFrameView(frame_, parent);
  frame_->views.emplace_back(view);
  return view;
}

void QtVideoPlayer::setViewShape(QWidget* view, const VideoViewShape& shape) {
  for (const auto& each : frame_->views)
    if (each == view) static_cast<VideoFrameView*>(view)->setShape(shape);
}

int QtVideoPlayer::subscribe(Listener listener) { return playback_.listeners().subscribe(std::move(listener)); }

void QtVideoPlayer::unsubscribe(int id) { playback_.listeners().unsubscribe(id); }

void QtVideoPlayer::frameArrived(const QVideoFrame& frame) {
  if (!frame.isValid()) return;
  frame_->frame = frame;
  ++frames_;
  QSize size = frame.size();
  // A back end that knows the turn marks its frames, and their pictures
  // come upright; otherwise the views turn them by the file's tag.
  const int marked = int(frame.rotationAngle());
  frame_->rotation = marked != 0 ? 0 : tagRotation_;
  if (marked % 180 != 0) size.transpose();
  if (frame_->rotation % 180 != 0) size.transpose();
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
  if (aspectChanged) playback_.notify();
}

}  // namespace kelvo
