// The player of the video playback service on Qt Multimedia (GStreamer back
// end): a media player with an audio output and a video sink, whose last
// frame any number of views draw.
#pragma once

#include "kelvo/native/listeners.h"

#include "kelvo/video_player/video_player_service.h"

#include <QAudioOutput>
#include <QMediaPlayer>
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
  void notify();
  void frameArrived(const QVideoFrame& frame);
  bool failed() const;
  void makeParts();

  VideoSourceKind kind_;
  QString source_;
  // The context of every connection: gone first, so no late signal of the
  // parts below reaches a half-destroyed player.
  std::unique_ptr<QObject> context_;
  // Made by initialize(), once the back end's plug-ins are known to be there.
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> audio_;
  std::unique_ptr<QVideoSink> sink_;
  std::shared_ptr<SharedFrame> frame_;
  bool initialized_ = false;
  double frameAspect_ = 0;
  double volume_ = 1;
  QString error_;
  native::Listeners listeners_;
};

}  // namespace kelvo
