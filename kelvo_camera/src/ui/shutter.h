// The capture screen's shutter: a white ring round a white (photo) or red
// (video) circle that turns into a rounded square while recording.
#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace kelvo {

class Shutter final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Shutter(QWidget* parent = nullptr);
  void setMode(bool video, bool recording);
  bool video() const { return video_; }
  bool recording() const { return recording_; }
  QSize sizeHint() const override { return QSize(76, 76); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool video_ = false;
  bool recording_ = false;
  double shape_ = 0;  // 0: the circle, 1: the square
  QVariantAnimation* morph_;
};

}  // namespace kelvo
