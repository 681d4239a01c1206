// A control that draws a player's last frame upright and in its own shape,
// fitted whole with its proportions kept, on black.
#pragma once

#include "qt_video_player.h"

#include <QWidget>

#include <memory>

namespace kelvo {

class VideoFrameView final : public QWidget {
 public:
  explicit VideoFrameView(std::shared_ptr<SharedFrame> frame, QWidget* parent = nullptr);
  void setShape(const VideoViewShape& shape);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<SharedFrame> frame_;
  VideoViewShape shape_;
};

}  // namespace kelvo
