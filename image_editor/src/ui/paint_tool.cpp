/*
 * Turns pointer positions on the canvas into strokes, erasures or view changes, depending on the
 * mode. A press starts a gesture, moves extend it, and a release or a cancel ends it; drawing_
 * makes the later calls do nothing without a press. Points and widths are kept in picture
 * coordinates, and the finished layers go to the host's commit.
 */
#include "ui/paint_tool.h"

#include "model/document_renderer.h"

#include <QLineF>
#include <QPainter>

#include <cmath>

namespace kelvo {

PaintTool::PaintTool(EditorCanvas* canvas, PaintToolHost host) : canvas_(canvas), host_(std::move(host)) {}

void PaintTool::setMode(PaintMode mode) {
  // Cancel must run under the old mode, because it reads mode_ to decide whether an eraser preview
  // has to be taken back.
  cancel();
  mode_ = mode;
}

QPointF PaintTool::toPicture(QPointF at) const { return canvas_->pictureToCanvas().inverted().map(at); }

void PaintTool::press(QPointF at) {
  drawing_ = true;
  last_ = at;
  const double scale = std::max(1e-6, canvas_->pictureScale());
  switch (mode_) {
    case PaintMode::pen:
    case PaintMode::highlighter:
      points_ = {toPicture(at)};
      // The width is fixed at the press: 6 canvas pixels at a picture scale of 0.5 become 12
      // picture pixels, and a later zoom does not change the stroke.
      strokeWidth_ = width_ / scale;
      break;
    case PaintMode::eraser:
      track_ = {{toPicture(at)}, eraserRadius_ / scale};
      if (host_.preview) host_.preview(eraseAlong(host_.session()->layers(), track_));
      break;
    case PaintMode::moveAndZoom: break;
  }
  if (host_.changed) host_.changed();
}

void PaintTool::move(QPointF at) {
  if (!drawing_) return;
  switch (mode_) {
    case PaintMode::pen:
    case PaintMode::highlighter:
      // Returning before last_ is updated lets tiny steps add up, so a slow drag still gets its
      // points.
      if (QLineF(at, last_).length() < 0.5) return;
      points_.push_back(toPicture(at));
      break;
    case PaintMode::eraser:
      track_.points.push_back(toPicture(at));
      // Each preview erases the whole track so far from the session's own layers, not from the
      // previous preview.
      if (host_.preview) host_.preview(eraseAlong(host_.session()->layers(), track_));
      break;
    case PaintMode::moveAndZoom:
      canvas_->setZoom(canvas_->zoom(), canvas_->pan() + (at - last_));
      break;
  }
  last_ = at;
  if (host_.changed) host_.changed();
}

void PaintTool::release(QPointF at) {
  if (!drawing_) return;
  // The last move needs drawing_ still set, or it would return at once and lose the end point.
  move(at);
  drawing_ = false;
  PaintSession* session = host_.session();
  switch (mode_) {
    case PaintMode::pen:
    case PaintMode::highlighter: {
      std::vector<LayerPtr> layers = session->layers();
      layers.push_back(std::make_shared<const EditorLayer>(
          strokeFromPicturePoints(std::move(points_), {colour_, strokeWidth_}, mode_)));
      points_.clear();
      host_.commit(std::move(layers));
      break;
    }
    case PaintMode::eraser: {
      std::vector<LayerPtr> layers = eraseAlong(session->layers(), track_);
      track_ = {};
      host_.commit(std::move(layers));
      break;
    }
    case PaintMode::moveAndZoom: break;
  }
}

void PaintTool::cancel() {
  if (!drawing_) return;
  drawing_ = false;
  points_.clear();
  if (mode_ == PaintMode::eraser && host_.preview) host_.preview(host_.session()->layers());
  track_ = {};
  canvas_->overlayChanged();
}

void PaintTool::zoomAbout(QPointF at, double zoom) {
  // The picture point under `at` stays under it.
  const QPointF picture = toPicture(at);
  const double before = canvas_->zoom();
  canvas_->setZoom(zoom, canvas_->pan());
  // The canvas kept its zoom although another was asked for, so the pan needs no correction.
  if (canvas_->zoom() == before && zoom != before) return;
  const QPointF moved = canvas_->pictureToCanvas().map(picture);
  canvas_->setZoom(canvas_->zoom(), canvas_->pan() + (at - moved));
}

void PaintTool::pinchStarted(QPointF) {
  pinchZoom_ = canvas_->zoom();
  pinchPan_ = canvas_->pan();
}

void PaintTool::pinch(const Pinch& pinch) {
  // Every update starts again from the view saved in pinchStarted, so the scale and the centre
  // shift are not applied on top of earlier updates.
  canvas_->setZoom(pinchZoom_, pinchPan_);
  zoomAbout(pinch.startCentre, pinchZoom_ * pinch.scale);
  canvas_->setZoom(canvas_->zoom(), canvas_->pan() + (pinch.centre - pinch.startCentre));
}

void PaintTool::wheel(QPointF at, double steps) { zoomAbout(at, canvas_->zoom() * std::pow(1.25, steps)); }

void PaintTool::paintOverlay(QPainter& painter) {
  if (!drawing_) return;
  if ((mode_ == PaintMode::pen || mode_ == PaintMode::highlighter) && !points_.empty()) {
    EditorLayer live;
    live.content = StrokeLayer{points_, {colour_, strokeWidth_}, mode_};
    painter.save();
    painter.setTransform(canvas_->pictureToCanvas());
    renderLayer(painter, live, canvas_->scene().document.pictureSize(), canvas_->builders());
    painter.restore();
  } else if (mode_ == PaintMode::eraser) {
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(QColor(255, 255, 255, 50));
    painter.drawEllipse(last_, eraserRadius_, eraserRadius_);
  }
}

}  // namespace kelvo
