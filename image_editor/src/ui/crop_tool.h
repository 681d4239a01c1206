// The crop editor's pointer: the frame's corners resize it (keeping the
// chosen ratio), a drag inside moves it. The canvas shows the whole turned
// picture; the frame is kept in picture coordinates.
#pragma once

#include "model/picture_geometry.h"
#include "ui/canvas_tool.h"
#include "ui/editor_canvas.h"

#include <functional>
#include <optional>

namespace kelvo {

class CropTool final : public CanvasTool {
 public:
  CropTool(EditorCanvas* canvas, std::function<void(PictureFrame)> changed);

  void setFrame(PictureFrame frame) { frame_ = frame; }
  const PictureFrame& frame() const { return frame_; }
  void setRatio(std::optional<double> ratio) { ratio_ = ratio; }
  const std::optional<double>& ratio() const { return ratio_; }
  // The crop in the coordinates of the turned picture (what the user sees).
  QRect shownCrop() const;
  QSize shownSize() const;
  void setShownCrop(QRect shown);
  // The frame's corners on the canvas (top left, top right, bottom right,
  // bottom left as the user sees them).
  QPolygonF cornersOnCanvas() const;

  void press(QPointF at) override;
  void move(QPointF at) override;
  void release(QPointF at) override;
  void cancel() override;
  void paintOverlay(QPainter& painter) override;

 private:
  QTransform pictureToShown() const;
  QTransform shownToCanvas() const;

  EditorCanvas* canvas_;
  std::function<void(PictureFrame)> changed_;
  PictureFrame frame_;
  std::optional<double> ratio_;
  int corner_ = -1;  // dragged corner, 4 for the whole frame
  QRect startShown_;
  QPointF pressAt_;
  bool active_ = false;
};

}  // namespace kelvo
