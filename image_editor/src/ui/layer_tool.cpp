/*
 * Layers are picked, moved, turned and scaled on the canvas through one gesture cycle. begin()
 * keeps the original in start_, copies it to live_ and hides it in the canvas's scene; the moves
 * change live_, reckoned from start_ so that rounding does not add up; finish() shows the layer
 * again and commits the copy if it differs. Meanwhile paintOverlay() draws the copy over the
 * cached frame. The selection is an id looked up in the scene, so it survives a replaced layer
 * object.
 */
#include "ui/layer_tool.h"

#include "model/document_renderer.h"

#include <QLineF>
#include <QPainter>

#include <cmath>

namespace kelvo {
namespace {
constexpr double kHandleRadius = 14;
}

LayerTool::LayerTool(EditorCanvas* canvas, LayerToolHost host) : canvas_(canvas), host_(std::move(host)) {}

void LayerTool::select(const QString& id) {
  if (selected_ == id) return;
  selected_ = id;
  if (host_.selected) host_.selected(id);
  canvas_->overlayChanged();
}

LayerPtr LayerTool::selectedLayer() const {
  const EditorDocument& document = canvas_->scene().document;
  const int index = document.indexOf(selected_);
  return index < 0 ? nullptr : document.layers[size_t(index)];
}

QPolygonF LayerTool::outline(const EditorLayer& layer) const {
  const QRectF box = layerShape(layer, canvas_->scene().document.pictureSize()).boundingRect();
  // Qt applies the left matrix first: from the layer to the picture, then to the canvas.
  return (layerMatrix(layer) * canvas_->pictureToCanvas()).map(QPolygonF(box));
}

std::optional<QPointF> LayerTool::handlePosition() const {
  const LayerPtr layer = selectedLayer();
  if (!layer) return std::nullopt;
  const QPolygonF frame = outline(live_ ? *live_ : *layer);
  // A polygon made from a rectangle starts at the top left and runs clockwise, so point 2 is the
  // layer's own bottom right corner and turns with it.
  return frame.size() >= 3 ? std::optional<QPointF>(frame[2]) : std::nullopt;
}

LayerPtr LayerTool::layerAt(QPointF at) const {
  const EditorDocument& document = canvas_->scene().document;
  // Goes from the last layer back, so the later one wins where layers overlap.
  for (auto it = document.layers.rbegin(); it != document.layers.rend(); ++it) {
    const QTransform toLayer = (layerMatrix(**it) * canvas_->pictureToCanvas()).inverted();
    if (layerShape(**it, document.pictureSize()).contains(toLayer.map(at))) return *it;
  }
  return nullptr;
}

// Needs a selected layer that is in the scene, as start_ is dereferenced unchecked; callers select
// first.
void LayerTool::begin(Drag drag, QPointF at) {
  drag_ = drag;
  start_ = selectedLayer();
  live_ = *start_;
  pressAt_ = at;
  CanvasScene scene = canvas_->scene();
  scene.hiddenLayer = start_->id;
  canvas_->setScene(std::move(scene));
}

void LayerTool::finish() {
  if (drag_ == Drag::none) return;
  drag_ = Drag::none;
  CanvasScene scene = canvas_->scene();
  scene.hiddenLayer.clear();
  canvas_->setScene(std::move(scene));
  // A plain click leaves the copy equal to the original, so nothing is committed. cancel() relies
  // on this by putting the original back into live_.
  if (live_ && start_ &&
      (live_->position != start_->position || live_->scale != start_->scale || live_->rotation != start_->rotation)) {
    host_.commit(std::make_shared<const EditorLayer>(*live_));
  }
  live_.reset();
  start_.reset();
}

void LayerTool::press(QPointF at) {
  const auto handle = handlePosition();
  // The handle comes before the layers, as it may lie over another one. It answers within 18
  // pixels although it is drawn with a radius of 7.
  if (handle && QLineF(*handle, at).length() <= kHandleRadius + 4) {
    begin(Drag::turn, at);
    return;
  }
  const LayerPtr hit = layerAt(at);
  select(hit ? hit->id : QString());
  if (hit) begin(Drag::move, at);
}

void LayerTool::move(QPointF at) {
  if (!live_ || !start_) return;
  const QTransform toPicture = canvas_->pictureToCanvas().inverted();
  if (drag_ == Drag::move) {
    // Both points are mapped before subtracting, which takes zoom, turn and mirror into account:
    // at half size a drag of 30 canvas pixels moves the layer by 60.
    live_->position = start_->position + (toPicture.map(at) - toPicture.map(pressAt_));
  } else if (drag_ == Drag::turn) {
    const QPointF centre = canvas_->pictureToCanvas().map(start_->position);
    const QLineF from(centre, pressAt_);
    const QLineF to(centre, at);
    // A press almost on the centre gives no usable length to divide by or angle to compare.
    if (from.length() < 1) return;
    // Pulling the handle from 100 to 150 pixels off the centre makes the layer 1.5 times as large.
    live_->scale = std::clamp(start_->scale * to.length() / from.length(), 0.05, 50.0);
    // QLineF angles run counter-clockwise, so start minus end is clockwise. The remainder takes
    // the short way round: 10 to 350 gives -340, which becomes 20.
    live_->rotation = start_->rotation + std::remainder(from.angle() - to.angle(), 360.0);
  }
  if (host_.changed) host_.changed();
}

void LayerTool::release(QPointF at) {
  move(at);
  finish();
}

void LayerTool::cancel() {
  live_ = start_ ? std::optional<EditorLayer>(*start_) : std::nullopt;
  finish();
}

void LayerTool::doubleClick(QPointF at) {
  const LayerPtr hit = layerAt(at);
  if (hit && hit->isText() && host_.editText) host_.editText(hit);
}

void LayerTool::pinchStarted(QPointF centre) {
  // A selected layer is pinched wherever the fingers are; the one under them is taken when none is
  // selected.
  LayerPtr target = selectedLayer();
  if (!target) target = layerAt(centre);
  if (!target) return;
  select(target->id);
  begin(Drag::pinch, centre);
}

void LayerTool::pinch(const Pinch& pinch) {
  if (drag_ != Drag::pinch || !live_ || !start_) return;
  const QTransform toPicture = canvas_->pictureToCanvas().inverted();
  live_->position = start_->position + (toPicture.map(pinch.centre) - toPicture.map(pinch.startCentre));
  live_->scale = std::clamp(start_->scale * pinch.scale, 0.05, 50.0);
  live_->rotation = start_->rotation + pinch.rotation;
  if (host_.changed) host_.changed();
  // The canvas repaints by itself after move() but not after pinch(), so it is asked for here.
  canvas_->overlayChanged();
}

void LayerTool::pinchEnded() { finish(); }

void LayerTool::wheel(QPointF, double steps) {
  const LayerPtr layer = selectedLayer();
  if (!layer || drag_ != Drag::none) return;
  // Each wheel event is committed by itself: two steps up scale by 1.21, one step down divides by
  // 1.1.
  host_.commit(std::make_shared<const EditorLayer>(
      movedLayer(*layer, layer->position, std::clamp(layer->scale * std::pow(1.1, steps), 0.05, 50.0), layer->rotation)));
}

void LayerTool::paintOverlay(QPainter& painter) {
  const LayerPtr layer = selectedLayer();
  if (!layer) return;
  const EditorLayer& shown = live_ ? *live_ : *layer;
  if (live_) {
    painter.save();
    painter.setTransform(canvas_->pictureToCanvas());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderLayer(painter, shown, canvas_->scene().document.pictureSize(), canvas_->builders());
    painter.restore();
  }
  const QPolygonF frame = outline(shown);
  painter.setBrush(Qt::NoBrush);
  // The wide dark line under the white dashes keeps the outline visible on light and dark pictures
  // alike.
  painter.setPen(QPen(QColor(0, 0, 0, 120), 3));
  painter.drawPolygon(frame);
  painter.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
  painter.drawPolygon(frame);
  if (frame.size() >= 3) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(frame[2], kHandleRadius / 2, kHandleRadius / 2);
  }
}

}  // namespace kelvo
