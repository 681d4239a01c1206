// The player of the video playback service on Qt Multimedia (GStreamer back
// end): a media player with an audio output and a video sink, whose last
// frame any number of views draw.
#pragma once

#include "frame_picture.h"
#include "kelvo/native/qt_playback.h"

#include "kelvo/video_player/video_player_service.h"

#include <QVideoFrame>
#include <QVideoSink>

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

// The last frame, shared by the player and its views (a view may outlive
// its player).
struct SharedFrame {
  QVideoFrame frame;
  FrameColours colours;   // what the frame is decoded with
  int rotation = 0;       // clockwise degrees the views still turn the frames by
  double pixelAspect = 1; // a pixel's width over its height in the frame's picture
  std::vector<QPointer<QWidget>> views;

  // The frame's picture in the colours FFmpeg gives it, made once per frame
  // however many views draw it (null before the first frame).
  const QImage& picture();
  // A new frame: its picture is made when first asked for.
  void show(const QVideoFrame& next, const FrameColours& decodedWith, double aspect);

 private:
  QImage picture_;
  bool pictured_ = false;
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
  void useMeasuredLength(std::chrono::microseconds length) override;
  QImage currentFrame() const override;
  QWidget* createView(QWidget* parent) override;
  void setViewShape(QWidget* view, const VideoViewShape& shape) override;
  int subscribe(Listener listener) override;
  void unsubscribe(int id) override;

 private:
  void frameArrived(const QVideoFrame& frame);
  double pixelAspect() const { return facts_ ? facts_->pixelAspect : 1; }

  VideoSourceKind kind_;
  QString source_;
  // The frames' connection goes first, so no late frame reaches a
  // half-destroyed player; then the playback, then the sink it feeds.
  std::unique_ptr<QVideoSink> sink_;
  native::QtPlayback playback_;
  std::unique_ptr<QObject> context_;
  std::shared_ptr<SharedFrame> frame_;
  double frameAspect_ = 0;  // of the upright picture as shown, pixel shape applied
  // The file's rotation tag: clockwise degrees.
  int tagRotation_ = 0;
  // What ffprobe tells of a file's stream (none for other sources).
  std::optional<StreamFacts> facts_;
  // Frames that arrived; a seek waits for one after it was asked.
  std::uint64_t frames_ = 0;
  std::uint64_t seeks_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kelvo
