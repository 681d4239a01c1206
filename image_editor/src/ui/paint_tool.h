// The paint editor's pointer: the pen and the highlighter draw a stroke
// (shown as it grows, over the cached picture), the eraser removes what it
// touches, move and zoom shifts and zooms the view. Two fingers and the
// wheel zoom in every mode.
#pragma once

#include "model/paint_session.h"
#include "model/stroke_eraser.h"
#include "ui/canvas_tool.h"
#include "ui/editor_canvas.h"

#include <functional>

namespace kelvo {

struct PaintToolHost {
  std::function<PaintSession*()> session;
  std::function<void(std::vector<LayerPtr>)> commit;    // a step of the session
  std::function<void(std::vector<LayerPtr>)> preview;   // shown while erasing
  std::function<void()> changed;                        // while a pointer draws
};

class PaintTool final : public CanvasTool {
 public:
  PaintTool(EditorCanvas* canvas, PaintToolHost host);

  void setMode(PaintMode mode);
  PaintMode mode() const { return mode_; }
  void setColour(QColor colour) { colour_ = colour; }
  QColor colour() const { return colour_; }
  // The pen's width in canvas pixels when a stroke starts.
  void setWidth(double width) { width_ = width; }
  double width() const { return width_; }
  void setEraserRadius(double radius) { eraserRadius_ = radius; }
  bool drawing() const { return drawing_; }

  void press(QPointF at) override;
  void move(QPointF at) override;
  void release(QPointF at) override;
  void cancel() override;
  void pinchStarted(QPointF centre) override;
  void pinch(const Pinch& pinch) override;
  void wheel(QPointF at, double steps) override;
  void paintOverlay(QPainter& painter) override;

 private:
  QPointF toPicture(QPointF at) const;
  void zoomAbout(QPointF at, double zoom);

  EditorCanvas* canvas_;
  PaintToolHost host_;
  PaintMode mode_ = PaintMode::pen;
  QColor colour_ = Qt::white;
  double width_ = 6;
  double eraserRadius_ = 14;
  bool drawing_ = false;
  std::vector<std::optional<QPointF>> points_;  // picture coordinates
  double strokeWidth_ = 1;                       // picture pixels
  EraserTrack track_;
  QPointF last_;
  double pinchZoom_ = 1;
  QPointF pinchPan_;
};

}  // namespace kelvo
