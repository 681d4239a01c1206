// The player of the video playback service on Qt Multimedia (GStreamer back
// end): a media player with an audio output and a video sink, whose last
// frame any number of views draw.
#pragma once

#include "kelvo/native/qt_playback.h"

#include "kelvo/video_player/video_player_service.h"

#include <QVideoFrame>
#include <QVideoSink>

#include <QPointer>

#include <memory>
#include <vector>

namespace kelvo {

// The last frame, shared by the player and its views (a view may outlive
// its player).
struct SharedFrame {
  QVideoFrame frame;
  std::vector<QPointer<QWidget>> views;
};

class QtVideoPlayer final : public VideoPlayer {
 public:
  QtVideoPlayer(VideoSourceKind kind, QString source);
  ~QtVideoPlayer() override;

  QCoro::Task<void> initialize() override;
  void play() override;
  void pause() override;
  QCoro::Task<void> seekTo(std::chrono::microseconds position) override;
  void setVolume(double volume) override;
  VideoValue value() const override;
  QImage currentFrame() const override;
  QWidget* createView(QWidget* parent) override;
  int subscribe(Listener listener) override;
  void unsubscribe(int id) override;

 private:
  void frameArrived(const QVideoFrame& frame);

  VideoSourceKind kind_;
  QString source_;
  // The frames' connection goes first, so no late frame reaches a
  // half-destroyed player; then the playback, then the sink it feeds.
  std::unique_ptr<QVideoSink> sink_;
  native::QtPlayback playback_;
  std::unique_ptr<QObject> context_;
  std::shared_ptr<SharedFrame> frame_;
  double frameAspect_ = 0;
};

}  // namespace kelvo
