#include "qt_video_player.h"

#include "gst_plugins.h"
#include "kelvo/ffmpeg_runner/rotation_tag.h"
#include "stream_probe.h"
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
// How far before the back end's guessed end a seek past it goes first.
constexpr microseconds kStepBack = std::chrono::milliseconds(200);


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

const QImage& SharedFrame::picture() {
  if (!pictured_) {
    picture_ = framePicture(frame, colours);
    pictured_ = true;
  }
  return picture_;
}

void SharedFrame::show(const QVideoFrame& next, const FrameColours& decodedWith, double aspect) {
  frame = next;
  colours = decodedWith;
  pixelAspect = aspect;
  picture_ = QImage();
  pictured_ = false;
}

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
  if (kind_ == VideoSourceKind::file) {
    // The back end tells neither the pixels' shape nor whether the colours
    // are tagged at all.
    auto probing = probeStream(source_);
    const StreamFacts facts = co_await std::move(probing);
    if (alive.expired()) co_return;
    facts_ = facts;
    if (tagRotation_ == 0) tagRotation_ = facts.rotation;
  }
  // The back end's pictures may come turned already or not: until the
  // first one tells, the views turn them themselves.
  frame_->rotation = tagRotation_;
  const QSize resolution = meta.value(QMediaMetaData::Resolution).toSize();
  if (resolution.width() > 0 && resolution.height() > 0) {
    QSizeF shown(resolution.width() * pixelAspect(), resolution.height());
    if (tagRotation_ % 180 != 0) shown.transpose();
    frameAspect_ = shown.width() / shown.height();
  }
  playback_.loaded();
  // Paused rather than stopped, so the first picture comes at once and a
  // seek shows its place.
  playback_.pause();
}

void QtVideoPlayer::play() { playback_.play(); }

void QtVideoPlayer::pause() { playback_.pause(); }

QCoro::Task<void> QtVideoPlayer::seekTo(microseconds position) {
  if (!playback_.initialized()) co_return;
  const std::weak_ptr<int> alive = alive_;  // `this` may go while waiting
  // Of a file that states no length the back end knows only the part it has
  // read: a seek past the end it guessed does not take until it has read a
  // place near that end. It is taken there first.
  const microseconds guessed(std::max<qint64>(0, playback_.player().duration()) * 1000);
  if (guessed > kStepBack && position > guessed && value().duration > guessed) {
    auto stepping = seekTo(guessed - kStepBack);
    const std::uint64_t step = seeks_;
    co_await std::move(stepping);
    if (alive.expired() || seeks_ != step) co_return;
  }
  const std::uint64_t seek = ++seeks_;
  const std::uint64_t framesBefore = frames_;
  const bool paused = !value().playing;
  playback_.seekTo(position);
  // The place it was sent to: the seek holds it within the media.
  const microseconds length = value().duration;
  const microseconds target =
      std::max(microseconds(0), length > microseconds(0) ? std::min(position, length) : position);
  const auto deadline = std::chrono::steady_clock::now() + kSeekPatience;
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

void QtVideoPlayer::useMeasuredLength(microseconds length) { playback_.useMeasuredLength(length); }

QImage QtVideoPlayer::currentFrame() const {
  QImage image = frame_->picture();
  if (image.isNull()) return image;
  if (std::abs(frame_->pixelAspect - 1) > 1e-3) {
    const QSize shown(std::max(1, int(std::lround(image.width() * frame_->pixelAspect))), image.height());
    image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (frame_->rotation == 0) return image;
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
  ++frames_;
  // The picture as the file asks it to be shown: its pixels' shape applied.
  QSizeF size(frame.width() * pixelAspect(), frame.height());
  // A back end that knows the turn marks its frames, and their pictures
  // come upright; otherwise the views turn them by the file's tag.
  const int marked = int(frame.rotationAngle());
  frame_->rotation = marked != 0 ? 0 : tagRotation_;
  // A picture that comes turned has its pixels' shape turned too.
  frame_->show(frame, frameColours(facts_, frame.surfaceFormat()),
               marked % 180 != 0 ? 1 / pixelAspect() : pixelAspect());
  if (marked % 180 != 0) size.transpose();
  if (frame_->rotation % 180 != 0) size.transpose();
  bool aspectChanged = false;
  if (size.width() > 0 && size.height() > 0) {
    const double aspect = size.width() / size.height();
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
