// A photo page's picture that zooms (mouse wheel, a two-finger pinch on a
// touch screen or touch pad) up to 8 times its
// fitted size and pans while zoomed; a drag on an unzoomed picture goes to
// the page below. Tells onZoomChanged whenever it becomes zoomed (a scale
// above 1.01) or unzoomed.
#pragma once

#include <QEvent>
#include <QPointF>
#include <QWidget>

class QTouchEvent;

#include <functional>
#include <optional>

namespace kelvo {

class ZoomPicture final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMostZoom = 8;
  static constexpr double kZoomedAbove = 1.01;

  ZoomPicture(QWidget* picture, std::function<void(bool)> onZoomChanged, QWidget* parent = nullptr);

  double scale() const { return scale_; }
  bool zoomed() const { return zoomed_; }
  // Zooms to `scale` (held to 1 to 8) about `focus` (the centre when none).
  void zoomTo(double scale, std::optional<QPointF> focus = std::nullopt);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool touch(QTouchEvent* event);
  // One finger stands for the mouse: its moves go on as mouse events,
  // which this picture pans with or the page below takes.
  void asMouse(QEvent::Type type, QPointF at);
  void place();
  void check();

  struct Pinch {
    double scale;     // the scale when the two fingers came down
    double distance;  // their distance then
  };

  QWidget* picture_;
  std::function<void(bool)> onZoomChanged_;
  double scale_ = 1;
  QPointF offset_;  // top-left of the scaled picture
  bool zoomed_ = false;
  std::optional<QPointF> panFrom_;
  std::optional<Pinch> pinch_;
  std::optional<QPointF> fingerFrom_;  // where the one finger came down, while it stands for the mouse
};

}  // namespace kelvo
