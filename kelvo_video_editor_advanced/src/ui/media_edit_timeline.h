// The media editor's timeline: a ruler with time marks, one bar per track
// on fixed rows, one red box per trim section across every row, and the
// playhead line, in a scroll area; and the zoom row above it. It reads and
// changes the page's project, selection and view through pointers the page
// owns, and makes every change through the page's rebuild, so the draft is
// kept once a drag has ended.
#pragma once

#include "services/media_edit_model.h"

#include <QPointF>
#include <QRectF>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class QSlider;

namespace kelvo {

class IconButton;

// What is selected: a track, or a trim section (an index into the cuts).
// When both are set the selection bar shows the trim section.
struct EditSelection {
  TrackRef track;
  std::optional<int> cut;
};

// The page's view of its timeline.
struct TimelineView {
  double pixelsPerSecond = 40;
  std::optional<double> frozenOrigin;  // while a track is dragged
  bool dragging = false;               // no draft is written meanwhile
  double playhead = 0;
  double viewportWidth = 300;
};

// The page's rebuild: applies a change, rebuilds the page and keeps the draft.
using Rebuild = std::function<void(const std::function<void()>&)>;
// Applies `step` through `rebuild`, or at once when there is none.
void applyThrough(const Rebuild& rebuild, const std::function<void()>& step);

struct TimelineHooks {
  // Without it a change is applied and the timeline redrawn.
  Rebuild rebuild;
  // Moves the playhead (the page's seek).
  std::function<void(double)> seek;
};

// The content: everything drawn and every pointer handled.
class TimelineCanvas final : public QWidget {
  Q_OBJECT
 public:
  TimelineCanvas(EditProject* project, EditSelection* selection, TimelineView* view, TimelineHooks hooks,
                 QWidget* parent = nullptr);

  double viewOrigin() const;
  double x(double t) const;
  QRectF barRect(const EditTrack& track) const;
  QRectF cutRect(int index) const;
  QRectF leftHandle(int index) const;
  QRectF rightHandle(int index) const;
  QSize contentSize(QSize viewport) const;
  // Sizes the content for the viewport and redraws.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class Part { none, ruler, bar, cut, leftEdge, rightEdge };
  struct Hit {
    Part part = Part::none;
    TrackRef track;
    int cut = -1;
  };
  Hit hitAt(QPointF point) const;
  void change(const std::function<void()>& step);
  void beginDrag();
  void dragBy(double dx);
  void endDrag();
  void paintRuler(QPainter& painter, const QRect& exposed) const;
  void paintBar(QPainter& painter, const EditTrack& track) const;
  void paintCut(QPainter& painter, int index) const;

  EditProject* project_;
  EditSelection* selection_;
  TimelineView* view_;
  TimelineHooks hooks_;
  Hit pressed_;
  std::optional<QPointF> pressAt_;
  std::optional<QPointF> lastAt_;
  bool moving_ = false;
};

class MediaEditTimeline final : public QScrollArea {
  Q_OBJECT
 public:
  MediaEditTimeline(EditProject* project, EditSelection* selection, TimelineView* view, TimelineHooks hooks,
                    QWidget* parent = nullptr);
  TimelineCanvas* canvas() const { return canvas_; }
  // The page's rebuild: the content follows the project and the view.
  void refresh();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TimelineView* view_;
  TimelineCanvas* canvas_;
};

// Zoom to fit, zoom out, the zoom slider and zoom in.
class TimelineZoomRow final : public QWidget {
  Q_OBJECT
 public:
  TimelineZoomRow(EditProject* project, TimelineView* view, TimelineHooks hooks, QWidget* parent = nullptr);
  IconButton* fitButton() const { return fit_; }
  IconButton* outButton() const { return out_; }
  IconButton* inButton() const { return in_; }
  QSlider* slider() const { return slider_; }
  // The page's rebuild: the slider shows the zoom clamped to 1..160.
  void refresh();

 private:
  void zoomTo(double pixelsPerSecond);

  EditProject* project_;
  TimelineView* view_;
  TimelineHooks hooks_;
  IconButton* fit_;
  IconButton* out_;
  QSlider* slider_;
  IconButton* in_;
};

}  // namespace kelvo
