// Pinching a card's video to size: one zoom factor for every item card of
// the process, the two-finger maths that changes it, and the holder that
// follows the fingers and rebuilds its child whenever the zoom changes, so
// a pinch on one card resizes the videos of every card.
#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

// The zoom factor of the cards' videos: starts at 1.0, lives for the run.
class PinchZoom final : public QObject {
  Q_OBJECT
 public:
  static PinchZoom& instance();
  double value() const { return value_; }
  void set(double zoom);

 signals:
  void changed();

 private:
  PinchZoom() = default;
  double value_ = 1.0;
};

// The pointers on a pinch holder and the zoom they make. The start gap is
// the distance of the first two pointers when the second went down; moves
// scale the zoom of that moment by the gap now over the start gap, within
// 0.5 and 4.0, once the start gap is 20 or more.
class PinchGesture {
 public:
  static constexpr double kLeast = 0.5;
  static constexpr double kMost = 4.0;
  static constexpr double kLeastStartGap = 20;

  // Pointer `id` went down at `position` while the zoom was `zoom`.
  void down(int id, QPointF position, double zoom);
  // Pointer `id` moved: the new zoom, or nothing when it does not change it.
  std::optional<double> move(int id, QPointF position);
  // Pointer `id` went up or was cancelled.
  void up(int id);
  void clear();
  int pointers() const { return int(points_.size()); }
  bool pinching() const { return startGap_.has_value(); }

 private:
  double gap() const;

  std::vector<std::pair<int, QPointF>> points_;  // in the order they went down
  std::optional<double> startGap_;
  double startZoom_ = 1.0;
};

// Holds the child its builder makes for the zoom and the width it offers,
// as high as the child; it accepts touch and pinches with two fingers. A
// one-finger tap is passed on to the child under it as a click. The
// builder gets the child it made last (or null) and answers it, updated,
// or a new one.
class PinchToSize final : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(double zoom, int width, QWidget* current)>;
  explicit PinchToSize(Builder builder, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void place();
  void touched(QEvent* event);
  void tap(QPointF position);

  Builder builder_;
  QWidget* child_ = nullptr;
  int builtWidth_ = -1;
  PinchGesture gesture_;
  // A touch that may still be a tap: where it went down.
  std::optional<QPointF> tapStart_;
};

}  // namespace kelvo
