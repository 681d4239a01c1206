// Tells when the view has drawn a frame, and draws one on request even
// while the window is still hidden (the host shows the window only after
// the first frame, which the window then shows at once).
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <future>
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
  // Draws the hidden view whole, as the window would show it, and gives
  // back the picture it was drawn into.
  QImage drawHidden();

  QPointer<QWidget> view_;
  // The hidden frame, on the view until the view paints itself.
  QPointer<QWidget> cover_;
  // The picture the hidden frame is drawn into, the view's size, made and
  // filled on a worker while the application builds its first screen: a
  // fresh buffer of that size would otherwise be faulted in, page by page,
  // on the application thread while it draws.
  std::future<QImage> canvas_;
  std::vector<std::function<void()>> pending_;
  bool firing_scheduled_ = false;
};

}  // namespace kelvo::engine
