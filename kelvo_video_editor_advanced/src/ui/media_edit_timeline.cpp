/*
 * Draws the editor's timeline and turns mouse input into seeks, selections and edits of the
 * project. The canvas maps seconds to pixels in x(), barRect() and cutRect(), and painting and hit
 * testing share these, so what is seen is what is grabbed. A press records what was hit, movement
 * past a threshold starts a drag, and the release ends the drag or selects. Edits go through
 * change(), which runs them in the owner's rebuild hook and then measures and repaints. The scale
 * and viewport width sit in a shared TimelineView, through which the zoom row reaches the canvas.
 */
#include "ui/media_edit_timeline.h"

#include "services/media_edit_time.h"

#include "icon_button.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace kelvo {

using namespace timeline;

namespace {

// The Material palette's shades used by the bars and boxes.
const QColor kPurple(0x9C, 0x27, 0xB0);
const QColor kIndigo(0x3F, 0x51, 0xB5);
const QColor kTeal(0x00, 0x96, 0x88);
const QColor kDeepOrange(0xFF, 0x57, 0x22);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kRedAccent(0xFF, 0x52, 0x52);

QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(float(alpha));
  return colour;
}

void drawGlyph(QPainter& painter, const QString& glyph, const QRectF& box, int size, const QColor& colour) {
  painter.setFont(iconFont(size));
  painter.setPen(colour);
  painter.drawText(box, Qt::AlignCenter, glyph);
}

}  // namespace

TimelineCanvas::TimelineCanvas(EditProject* project, EditSelection* selection, TimelineView* view,
                               TimelineHooks hooks, QWidget* parent)
    : QWidget(parent), project_(project), selection_(selection), view_(view), hooks_(std::move(hooks)) {
  // paintEvent() does not fill its background, so Qt has to clear the area first. Claiming to be
  // opaque would leave old pixels behind.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// While a bar is dragged the origin is frozen. Otherwise moving a track could shift the project's
// origin, and with it the whole scale under the pointer.
double TimelineCanvas::viewOrigin() const { return view_->frozenOrigin.value_or(project_->origin()); }

// With the view origin at 2 s and 50 pixels per second, 5 s lies 150 pixels right of the gutter.
// The ruler's seek is the reverse of this and has to change along with it.
double TimelineCanvas::x(double t) const { return (t - viewOrigin()) * view_->pixelsPerSecond + kGutter; }

// The width has a lower limit, so a very short track, or one seen from far out, can still be seen
// and grabbed. Such a bar looks longer than the track is.
QRectF TimelineCanvas::barRect(const EditTrack& track) const {
  const int row = rowOf(*project_, track);
  return QRectF(x(track.start), kRulerHeight + row * kRowPitch + kBarOffset,
                std::max(kNarrowestBar, track.shownLength() * view_->pixelsPerSecond), kBarHeight);
}

// A cut reaches down through all rows, since its height follows the row count. The at() call
// throws for an index that no longer exists.
QRectF TimelineCanvas::cutRect(int index) const {
  const TrimSection& cut = project_->cuts.at(std::size_t(index));
  return QRectF(x(cut.start), kRulerHeight, std::max(kNarrowestCut, cut.length() * view_->pixelsPerSecond),
                rowCount(*project_) * kRowPitch + kRoomBelow);
}

// The handles lie inside the cut's box, not beside it. On a cut narrower than two handles they
// overlap, and hitAt() then gives the left one.
QRectF TimelineCanvas::leftHandle(int index) const {
  const QRectF box = cutRect(index);
  return QRectF(box.left(), box.top(), kHandleWidth, box.height());
}

QRectF TimelineCanvas::rightHandle(int index) const {
  const QRectF box = cutRect(index);
  return QRectF(box.right() - kHandleWidth, box.top(), kHandleWidth, box.height());
}

// The end is held at or after the origin so the width cannot turn negative, which a frozen origin
// could otherwise cause. Sizes are rounded up, and the canvas fills at least the viewport, so
// empty space still belongs to it.
QSize TimelineCanvas::contentSize(QSize viewport) const {
  const double origin = viewOrigin();
  const double end = std::max(project_->endTime(), origin);
  const double width = (end - origin) * view_->pixelsPerSecond + kGutter + kRoomRight;
  const double height = rowCount(*project_) * kRowPitch + kRulerHeight + kRoomBelow;
  return QSize(std::max(viewport.width(), int(std::ceil(width))), std::max(viewport.height(), int(std::ceil(height))));
}

// Inside the scroll area the parent is the viewport. Resizing comes first because both the scroll
// range and the paint depend on the canvas's size.
void TimelineCanvas::refresh() {
  const QWidget* port = parentWidget();
  resize(contentSize(port != nullptr ? port->size() : size()));
  update();
}

// The step runs with or without a hook, so an edit is not lost when the owner passed none.
void applyThrough(const Rebuild& rebuild, const std::function<void()>& step) {
  if (rebuild)
    rebuild(step);
  else
    step();
}

// The step has to have run before refresh() measures, as it can change the content's length or its
// row count.
void TimelineCanvas::change(const std::function<void()>& step) {
  applyThrough(hooks_.rebuild, step);
  refresh();
}

// Searches in the reverse of the paint order, so the topmost item wins: cuts before bars, and
// later ones before earlier. A cut's edges are tested before its body because they lie within it.
TimelineCanvas::Hit TimelineCanvas::hitAt(QPointF point) const {
  for (int i = int(project_->cuts.size()) - 1; i >= 0; --i) {
    if (leftHandle(i).contains(point)) return {Part::leftEdge, nullptr, i};
    if (rightHandle(i).contains(point)) return {Part::rightEdge, nullptr, i};
    if (cutRect(i).contains(point)) return {Part::cut, nullptr, i};
  }
  const std::vector<TrackRef> tracks = project_->tracks();
  for (auto track = tracks.rbegin(); track != tracks.rend(); ++track)
    if (barRect(**track).contains(point)) return {Part::bar, *track, -1};
  if (point.y() < kRulerHeight) return {Part::ruler, nullptr, -1};
  return {};
}

void TimelineCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = hitAt(event->position());
  // Drags are measured in global coordinates. The canvas may resize or scroll under the pointer
  // during a drag, which would falsify local ones.
  pressAt_ = lastAt_ = event->globalPosition();
  moving_ = false;
  // A press on the ruler seeks at once, without waiting for movement. At 50 pixels per second and
  // an origin of 2 s, a press 100 pixels right of the gutter seeks to 4 s.
  if (pressed_.part == Part::ruler && hooks_.seek)
    hooks_.seek(viewOrigin() + (event->position().x() - kGutter) / view_->pixelsPerSecond);
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_ || pressed_.part == Part::none) return;
  const QPointF now = event->globalPosition();
  if (pressed_.part == Part::ruler) {
    if (hooks_.seek) hooks_.seek(viewOrigin() + (event->position().x() - kGutter) / view_->pixelsPerSecond);
    return;
  }
  if (!moving_) {
    // Only sideways movement counts, as the drags change time alone. Until the threshold is
    // reached lastAt_ stays at the press, so the first step covers the whole way: with a threshold
    // of 10, a press at 100 and moves to 104 and 112, the drag starts with 12 pixels.
    if (std::abs(now.x() - pressAt_->x()) < QApplication::startDragDistance()) return;
    moving_ = true;
    beginDrag();
  }
  const double dx = now.x() - lastAt_->x();
  lastAt_ = now;
  dragBy(dx);
}

void TimelineCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressAt_) return;
  const Hit hit = pressed_;
  const bool moved = moving_;
  // The press state is cleared before a hook can run. endDrag() still needs to know what was
  // dragged, so the hit is put back just for that call.
  pressAt_.reset();
  lastAt_.reset();
  moving_ = false;
  pressed_ = {};
  if (moved) {
    pressed_ = hit;
    endDrag();
    pressed_ = {};
    return;
  }
  // A click without a drag selects. Track and cut exclude each other, so choosing one clears the
  // other; a click on the ruler or on empty space leaves the selection alone.
  if (hit.part == Part::bar)
    change([this, track = hit.track] {
      selection_->track = track;
      selection_->cut.reset();
    });
  else if (hit.part == Part::cut || hit.part == Part::leftEdge || hit.part == Part::rightEdge)
    change([this, index = hit.cut] {
      selection_->cut = index;
      selection_->track = nullptr;
    });
}

void TimelineCanvas::beginDrag() {
  if (pressed_.part == Part::bar) {
    change([this, track = pressed_.track] {
      view_->dragging = true;
      // Taken before the first movement is applied, so the whole drag is measured against the
      // origin as it was at the start.
      view_->frozenOrigin = project_->origin();
      selection_->track = track;
      selection_->cut.reset();
    });
  } else {
    view_->dragging = true;  // held without a rebuild
  }
}

// Applies one step of movement in pixels, not the distance since the press. Scale and origin are
// read once before the rebuild, so the step works with the values the pointer movement was
// measured in.
void TimelineCanvas::dragBy(double dx) {
  const double pps = view_->pixelsPerSecond;
  const double origin = viewOrigin();
  const int index = pressed_.cut;
  switch (pressed_.part) {
    case Part::bar:
      change([this, track = pressed_.track, dx, pps, origin] {
        // The limit is the time at which x() gives 0, so a bar can be pulled into the gutter but
        // not past the canvas's left edge.
        const double start = std::max(origin - kGutter / pps, track->start + dx / pps);
        // The main video is moved through the project, while the other tracks have their start
        // written directly.
        if (track == project_->video)
          project_->moveVideo(start);
        else
          track->start = start;
      });
      break;
    case Part::cut:
      change([this, index, dx, pps, origin] {
        selection_->cut = index;
        TrimSection& cut = project_->cuts.at(std::size_t(index));
        // The length is taken before the start is limited, so the cut keeps its size at the left
        // end: a cut from 1 to 3 s moved back by 2 s with the origin at 0 becomes 0 to 2 s.
        const double length = cut.length();
        cut.start = std::max(origin, cut.start + dx / pps);
        cut.end = cut.start + length;
      });
      break;
    case Part::leftEdge:
      change([this, index, dx, pps, origin] {
        // The test also protects std::clamp, whose result is undefined when the lower bound is
        // above the upper one.
        TrimSection& cut = project_->cuts.at(std::size_t(index));
        // An empty range (the end within 0.2 s of the view origin) leaves the edge alone.
        if (origin <= cut.end - kShortestCut) cut.start = std::clamp(cut.start + dx / pps, origin, cut.end - kShortestCut);
      });
      break;
    case Part::rightEdge:
      change([this, index, dx, pps] {
        TrimSection& cut = project_->cuts.at(std::size_t(index));
        // The right edge stops at the shortest length and has no upper limit here. A cut from 1 to
        // 3 s with its end pulled 5 s to the left ends at 1.2 s.
        cut.end = std::max(cut.start + kShortestCut, cut.end + dx / pps);
      });
      break;
    default:
      break;
  }
}

// Undoes what beginDrag() set. Releasing the origin lets the refresh that follows lay everything
// out from the project's current origin.
void TimelineCanvas::endDrag() {
  if (pressed_.part == Part::bar)
    change([this] {
      view_->frozenOrigin.reset();
      view_->dragging = false;
    });
  else
    change([this] { view_->dragging = false; });
}

// Paints from back to front: ruler, bars, cuts and, above them all, the playhead. hitAt() relies
// on this order. Items outside the exposed area are skipped.
void TimelineCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect exposed = event->rect();
  if (exposed.top() < kRulerHeight) paintRuler(painter, exposed);
  for (const TrackRef& track : project_->tracks())
    if (barRect(*track).intersects(exposed)) paintBar(painter, *track);
  for (int i = 0; i < int(project_->cuts.size()); ++i)
    if (cutRect(i).intersects(exposed)) paintCut(painter, i);
  // The line is 2 pixels wide, so it starts one pixel early to be centred on its time.
  const double at = x(view_->playhead) - 1;
  painter.fillRect(QRectF(at, 0, 2, height()), themeOf(this).scheme.primary);
}

// Here v counts seconds from the view origin, so the mark for 0 stands at the gutter's right end
// whatever the project's origin is.
void TimelineCanvas::paintRuler(QPainter& painter, const QRect& exposed) const {
  const ColorScheme& scheme = themeOf(this).scheme;
  const QColor colour = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
  const double pps = view_->pixelsPerSecond;
  const double step = rulerStep(pps);
  // The first mark lies in the gutter; marks left of what is shown are skipped.
  double v = step * std::floor(-kGutter / pps / step);
  // The 60 pixels to the left allow for a mark just outside the exposed area whose label reaches
  // into it. With a step of 1 s, 50 pixels per second and an exposed edge 460 pixels past the
  // gutter, drawing starts at mark 8.
  const double firstShown = step * std::floor((exposed.left() - kGutter - 60) / pps / step);
  v = std::max(v, firstShown);
  QFont font = painter.font();
  font.setPixelSize(10);
  const QColor tick = withAlpha(colour, 0.6);
  for (; v * pps + kGutter < width() && v * pps + kGutter <= exposed.right() + 1; v += step) {
    const double at = v * pps + kGutter;
    if (at < 0) continue;
    painter.setPen(QPen(tick, 1));
    painter.drawLine(QPointF(at, kRulerHeight - 8), QPointF(at, kRulerHeight));
    painter.setPen(colour);
    painter.setFont(font);
    painter.drawText(QPointF(at + 3, 2 + painter.fontMetrics().ascent()), rulerLabel(v));
  }
}

void TimelineCanvas::paintBar(QPainter& painter, const EditTrack& track) const {
  const QRectF box = barRect(track);
  const bool overlay = track.layer >= 1;
  const bool main = project_->video.get() == &track;
  // The first match decides: an overlay is purple whatever else it is, then comes the main video,
  // then a linked sound. The icon below is chosen in much the same order.
  const QColor fill = overlay ? kPurple : main ? kIndigo : track.linked ? kTeal : kDeepOrange;
  const bool selected = selection_->track.get() == &track;
  painter.setPen(selected ? QPen(Qt::white, 2) : Qt::NoPen);
  painter.setBrush(withAlpha(fill, 0.85));
  // A 2-pixel outline straddles the edge it follows, so the selected bar is drawn one pixel
  // smaller to keep the outline inside its box.
  painter.drawRoundedRect(selected ? box.adjusted(1, 1, -1, -1) : box, 12, 12);

  // The clip keeps badge, icon and name inside a narrow bar. The matching restore() is needed, or
  // the next bars and cuts would be clipped to this one.
  painter.save();
  painter.setClipRect(box.adjusted(6, 0, -6, 0));
  double left = box.left() + 8;
  QFont label = painter.font();
  label.setPixelSize(12);
  if (overlay) {
    label.setBold(true);
    painter.setFont(label);
    painter.setPen(Qt::white);
    const QString badge = QStringLiteral("#%1").arg(track.layer);
    const double w = painter.fontMetrics().horizontalAdvance(badge);
    painter.drawText(QRectF(left, box.top(), w, box.height()), Qt::AlignVCenter, badge);
    left += w + 4;
    label.setBold(false);
  }
  const QString icon = overlay || track.isStill ? QStringLiteral("image")
                       : main                   ? QStringLiteral("movie")
                       : track.linked           ? QStringLiteral("link")
                                                : QStringLiteral("audiotrack");
  drawGlyph(painter, icon, QRectF(left, box.center().y() - 9, 18, 18), 18, Qt::white);
  left += 18 + 8;
  const double loopRoom = track.extendedTo ? 18 : 0;
  painter.setFont(label);
  painter.setPen(Qt::white);
  // On a narrow bar the sum goes below zero, hence the limit. A looped sound in a bar from 0 to
  // 100 has left at 34 and its right limit at 74, which leaves 40 pixels for the name.
  const double room = std::max(0.0, box.right() - 8 - loopRoom - left);
  painter.drawText(QRectF(left, box.top(), room, box.height()), Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(track.name, Qt::ElideRight, int(room)));
  if (track.extendedTo)
    drawGlyph(painter, QStringLiteral("all_inclusive"), QRectF(box.right() - 8 - 14, box.center().y() - 7, 14, 14), 14,
              withAlpha(Qt::white, 0.7));
  painter.restore();
}

void TimelineCanvas::paintCut(QPainter& painter, int index) const {
  const QRectF box = cutRect(index);
  // The selected cut is an optional, and an empty one equals no index, so nothing looks selected
  // then.
  const bool selected = selection_->cut == index;
  painter.setPen(selected ? QPen(Qt::white, 2) : QPen(kRedAccent, 1));
  painter.setBrush(withAlpha(kRed, 0.28));
  painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
  drawGlyph(painter, QStringLiteral("content_cut"), QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)), 18,
            withAlpha(Qt::white, 0.9));
  // The white strip is only a mark of 4 by 28 pixels; the area that can be grabbed is the handle's
  // full width and height.
  for (const QRectF& handle : {leftHandle(index), rightHandle(index)})
    painter.fillRect(QRectF(handle.center() - QPointF(2, 14), QSizeF(4, 28)), Qt::white);
}

MediaEditTimeline::MediaEditTimeline(EditProject* project, EditSelection* selection, TimelineView* view,
                                     TimelineHooks hooks, QWidget* parent)
    : QScrollArea(parent), view_(view) {
  setFrameShape(QFrame::NoFrame);
  // The canvas sets its own size in refresh(). If the scroll area resized it to the viewport, long
  // projects could not be scrolled.
  setWidgetResizable(false);
  canvas_ = new TimelineCanvas(project, selection, view, std::move(hooks));
  // Comes before the refresh, because setWidget() puts the canvas inside the viewport whose size
  // the refresh reads.
  setWidget(canvas_);
  canvas_->refresh();
}

void MediaEditTimeline::refresh() { canvas_->refresh(); }

void MediaEditTimeline::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Recorded here for "Zoom to fit" in the zoom row, which has no access to the scroll area
  // itself.
  view_->viewportWidth = viewport()->width();
  canvas_->refresh();
}

TimelineZoomRow::TimelineZoomRow(EditProject* project, TimelineView* view, TimelineHooks hooks, QWidget* parent)
    : QWidget(parent), project_(project), view_(view), hooks_(std::move(hooks)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(4);
  const auto button = [](const QString& glyph, const QString& tip) {
    auto* made = new IconButton(glyph, tip);
    made->setGlyphSize(22);
    made->setButtonSize(36);
    return made;
  };
  fit_ = button(QStringLiteral("fit_screen"), QStringLiteral("Zoom to fit"));
  out_ = button(QStringLiteral("zoom_out"), QStringLiteral("Zoom out"));
  in_ = button(QStringLiteral("zoom_in"), QStringLiteral("Zoom in"));
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setRange(int(kLeastPps), int(kMostPps));
  row->addWidget(fit_);
  row->addWidget(out_);
  row->addWidget(slider_, 1);
  row->addWidget(in_);
  // Scale and viewport width are read at the click, so the buttons work from the current state and
  // not from that of construction.
  connect(fit_, &QAbstractButton::clicked, this, [this] { zoomTo(fitPps(*project_, view_->viewportWidth)); });
  connect(out_, &QAbstractButton::clicked, this, [this] { zoomTo(zoomed(view_->pixelsPerSecond, false)); });
  connect(in_, &QAbstractButton::clicked, this, [this] { zoomTo(zoomed(view_->pixelsPerSecond, true)); });
  connect(slider_, &QSlider::valueChanged, this, [this](int value) { zoomTo(value); });
  refresh();
}

// Refreshes this row alone. The canvas shows the new scale once its own refresh() is called.
void TimelineZoomRow::zoomTo(double pixelsPerSecond) {
  applyThrough(hooks_.rebuild, [this, pixelsPerSecond] { view_->pixelsPerSecond = pixelsPerSecond; });
  refresh();
}

void TimelineZoomRow::refresh() {
  // Without the blocker, setting the slider would call zoomTo() with its whole number and
  // overwrite the exact scale: a fitted 37.6 pixels per second would turn into 38.
  const QSignalBlocker quiet(slider_);
  slider_->setValue(int(std::lround(std::clamp(view_->pixelsPerSecond, kLeastPps, kMostPps))));
}

}  // namespace kelvo
