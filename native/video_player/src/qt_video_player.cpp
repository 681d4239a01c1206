#include "qt_video_player.h"

#include "gst_plugins.h"
#include "video_frame_view.h"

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
  auto loading = playback_.load(urlOf(kind_, source_), status, unreadable);
  const std::optional<QString> why = co_await std::move(loading);
  if (why) throw VideoPlaybackError(why->toStdString());
  const QSize resolution = playback_.player().metaData().value(QMediaMetaData::Resolution).toSize();
  if (resolution.width() > 0 && resolution.height() > 0)
    frameAspect_ = double(resolution.width()) / resolution.height();
  playback_.loaded();
}

void QtVideoPlayer::play() { playback_.play(); }

void QtVideoPlayer::pause() { playback_.pause(); }

QCoro::Task<void> QtVideoPlayer::seekTo(microseconds position) {
  playback_.seekTo(position);
  co_return;
}

void QtVideoPlayer::setVolume(double volume) { playback_.setVolume(volume); }

VideoValue QtVideoPlayer::value() const {
  VideoValue value;
  playback_.fill(value);
  value.aspectRatio = frameAspect_;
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

int QtVideoPlayer::subscribe(Listener listener) { return playback_.listeners().subscribe(std::move(listener)); }

void QtVideoPlayer::unsubscribe(int id) { playback_.listeners().unsubscribe(id); }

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
  if (aspectChanged) playback_.notify();
}

}  // namespace kelvo
