// What a pointer does on the editor's canvas: the main editor moves layers,
// the paint editor draws, the crop editor drags its frame. Positions are in
// the canvas's own coordinates.
#pragma once

#include <QPointF>

class QPainter;

namespace kelvo {

// Two fingers since they came down: how far apart they moved, turned and
// travelled.
struct Pinch {
  QPointF centre;      // now
  QPointF startCentre;
  double scale = 1;
  double rotation = 0;  // degrees, clockwise
};

class CanvasTool {
 public:
  virtual ~CanvasTool() = default;
  virtual void press(QPointF at) = 0;
  virtual void move(QPointF at) = 0;
  virtual void release(QPointF at) = 0;
  // The pointer's work is dropped (a second finger came down).
  virtual void cancel() {}
  virtual void doubleClick(QPointF) {}
  virtual void pinchStarted(QPointF) {}
  virtual void pinch(const Pinch&) {}
  virtual void pinchEnded() {}
  virtual void wheel(QPointF, double) {}
  // Drawn over the picture on every frame.
  virtual void paintOverlay(QPainter&) {}
};

}  // namespace kelvo
