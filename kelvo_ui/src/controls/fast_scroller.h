// A fast scroller: a draggable thumb on the right edge of a long scroll
// view. Dragging the thumb, or touching anywhere along the right edge,
// jumps through the whole list; while dragging, and for 900 ms after any
// scrolling, a bubble beside the thumb names the place in the list and
// small tags along the track mark its sections.
//
//   auto* scroller = new KelvoFastScroller(list, [](double f) { return monthAt(dates, f); }, marks);
#pragma once

#include <QPointer>
#include <QRectF>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractScrollArea;

namespace kelvo {

class Ticker;

// The scroller's geometry, in its own coordinates.
struct FastScrollerGeometry {
  static constexpr double kThumbHeight = 56;
  static constexpr double kStrip = 32;
  static constexpr double kBubbleBox = 104;
  static constexpr double kTagGap = 22;
  static constexpr int kHideMilliseconds = 900;

  static double track(double height) { return height - kThumbHeight; }
  static double thumbWidth(bool dragging) { return dragging ? 16 : 12; }
  // Offset over the maximum extent, clamped to 0..1; 0 when max is not above 0.
  static double fraction(double offset, double maxExtent);
  static QRectF thumb(double fraction, const QSizeF& size, bool dragging);
  // The offset a touch at `y` jumps to.
  static double jumpTo(double y, double track, double maxExtent);
  // The tops of the tags that show, with the index of their mark.
  static std::vector<std::pair<std::size_t, double>> tagTops(const std::vector<double>& fractions, double track);
  // The bubble's 104-high box: its top and its right edge's distance from
  // the scroller's right edge.
  static double bubbleTop(double fraction, double track) { return fraction * track - 24; }
  static double bubbleRightInset(bool dragging) { return thumbWidth(dragging) / 2 + 4; }
};

class KelvoFastScroller final : public QWidget {
  Q_OBJECT
 public:
  using Label = std::function<std::optional<QString>(double fraction)>;
  using Marks = std::vector<std::pair<double, QString>>;

  // `child` is the scroll view; its vertical bar is the controller.
  KelvoFastScroller(QAbstractScrollArea* child, Label label, Marks marks, QWidget* parent = nullptr);
  ~KelvoFastScroller() override;

  // The owner's rebuild.
  void setController(QScrollBar* controller);
  void setLabel(Label label);
  void setMarks(Marks marks);

  QScrollBar* controller() const { return controller_; }
  bool dragging() const { return dragging_; }
  bool shown() const { return shown_; }
  bool canScroll() const;
  double fraction() const;
  // What shows now: the thumb's rectangle, the bubble's text, the tags.
  std::optional<QRectF> thumbRect() const;
  std::optional<QString> bubbleText() const;
  // What the bubble would say at `fraction`, and the section marks given.
  std::optional<QString> labelAt(double fraction) const { return label_ ? label_(fraction) : std::nullopt; }
  const Marks& marks() const { return marks_; }
  std::vector<std::pair<QString, double>> visibleTags() const;
  QWidget* strip() const { return strip_; }
  // The list's own area (its viewport), where wheel steps on the strip go.
  QWidget* list() const;
  QWidget* bubble() const { return bubble_; }

  void startDrag(double y);
  void dragTo(double y);
  void endDrag();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void scrolled();
  void relayout();

  QAbstractScrollArea* child_;
  QPointer<QScrollBar> controller_;
  QMetaObject::Connection listening_;
  QMetaObject::Connection ranging_;
  Label label_;
  Marks marks_;
  bool dragging_ = false;
  bool shown_ = false;
  Ticker* hideTimer_;
  QWidget* decor_;
  QWidget* strip_;
  QWidget* bubble_;
};

}  // namespace kelvo
