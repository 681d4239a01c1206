// The picture area of the editor: it draws a document with the one
// renderer, fitted into itself and zoomed, and hands pointer, touch and
// wheel input to the tool in charge. The document is drawn once into a
// cached frame; a tool's overlay (a stroke being drawn) is painted over it.
#pragma once

#include "model/editor_document.h"
#include "model/stroke_path.h"
#include "ui/canvas_tool.h"

#include <QPixmap>
#include <QTouchEvent>
#include <QWidget>

namespace kelvo {

struct CanvasScene {
  EditorDocument document;
  QImage lookedPicture;  // the document's picture with its look, any size
  bool ignoreCrop = false;
  QString hiddenLayer;
};

class EditorCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit EditorCanvas(QWidget* parent = nullptr);

  void setScene(CanvasScene scene);
  const CanvasScene& scene() const { return scene_; }
  void setBuilders(StrokePathBuilders builders);
  const StrokePathBuilders& builders() const { return builders_; }
  void setTool(CanvasTool* tool);

  // Zoom (1 fits the picture) and the shift of its middle, in canvas pixels.
  void setZoom(double zoom, QPointF pan);
  double zoom() const { return zoom_; }
  QPointF pan() const { return pan_; }
  void resetZoom() { setZoom(1, {}); }

  // Where the (framed) picture lies in the canvas, and the transform from
  // picture coordinates to the canvas.
  QRectF pictureRect() const;
  QTransform pictureToCanvas() const;
  // Canvas pixels per picture pixel.
  double pictureScale() const;

  // The overlay changed (a stroke grew): only it is painted again.
  void overlayChanged() { update(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool touch(QTouchEvent* event);
  void invalidate();

  CanvasScene scene_;
  StrokePathBuilders builders_;
  CanvasTool* tool_ = nullptr;
  double zoom_ = 1;
  QPointF pan_;
  QPixmap frame_;  // the scene drawn at the canvas's size
  bool frameValid_ = false;
  bool mouseDown_ = false;
  bool touchOne_ = false;   // one finger is drawing
  bool pinching_ = false;
  QPointF pinchStartCentre_;
  double pinchStartDistance_ = 1;
  double pinchStartAngle_ = 0;
};

}  // namespace kelvo
