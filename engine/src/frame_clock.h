// Tells when the view has drawn a frame, and draws one on request even
// while the window is still hidden (the host shows the window only after
// the first frame).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace kelvo::engine {

class FrameClock final : public QObject {
 public:
  explicit FrameClock(QWidget* view);

  // Runs once, after the next drawn frame.
  void onNextFrame(std::function<void()> callback);
  // Draws a frame now-ish, whether or not the view is on screen.
  void forceRedraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void frameDrawn();
  void fireCallbacks();

  QPointer<QWidget> view_;
  std::vector<std::function<void()>> pending_;
  bool firing_scheduled_ = false;
};

}  // namespace kelvo::engine
