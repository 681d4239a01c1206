// The countdown before a recording starts by itself: the number in a dark
// circle and "Tap to stop the countdown"; a tap anywhere stops it.
#pragma once

#include <QWidget>

#include <functional>

namespace kelvo {

class CountdownOverlay final : public QWidget {
  Q_OBJECT
 public:
  explicit CountdownOverlay(QWidget* parent = nullptr);
  void setSeconds(int seconds);
  int seconds() const { return seconds_; }
  void setOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int seconds_ = 0;
  std::function<void()> onCancel_;
};

}  // namespace kelvo
