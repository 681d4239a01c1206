// The seek slider of a player: the played part, the thumb, and while the
// thumb is held, seeks at most one every 150 milliseconds plus one at the
// final value on release. A player of unknown length gets a thin progress
// bar instead. It borrows the player, which must outlive it.
#pragma once

#include "kelvo/video_player/video_player_service.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace kelvo {

class VideoScrubber final : public QWidget {
  Q_OBJECT

 public:
  // `showTimes`: a line with the slider's time and the length under it;
  // `themed`: the theme's colours instead of those for use over a video.
  VideoScrubber(VideoPlayer* player, bool showTimes, bool themed, QWidget* parent = nullptr);
  ~VideoScrubber() override;

  // What it shows (the state the next paint draws).
  bool showsProgressBar() const;
  std::int64_t maximum() const;  // milliseconds
  std::int64_t value() const;    // milliseconds
  bool sliderEnabled() const { return maximum() > 0 && !showsProgressBar() && rawMaximum() > 0; }
  std::optional<std::int64_t> dragValue() const { return dragValue_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void changed();
  std::int64_t rawMaximum() const;
  std::int64_t valueAt(double x) const;
  double xOf(std::int64_t value) const;
  void seek(std::int64_t millis);

  VideoPlayer* player_;
  bool showTimes_;
  bool themed_;
  int subscription_ = 0;
  std::optional<std::int64_t> dragValue_;
  std::int64_t lastSeek_;  // microseconds since the epoch
  QTimer running_;         // moves the endless progress bar
  int runningPhase_ = 0;
};

}  // namespace kelvo
