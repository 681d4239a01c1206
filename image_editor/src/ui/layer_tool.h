// The main editor's pointer: a tap selects the layer under it (or none), a
// drag moves it, the round handle at its corner scales and turns it, two
// fingers do both at once, a double click edits a text. Each finished
// gesture is one step of the history.
#pragma once

#include "ui/canvas_tool.h"
#include "ui/editor_canvas.h"

#include <functional>
#include <optional>

namespace kelvo {

struct LayerToolHost {
  std::function<void(LayerPtr)> commit;          // the layer changed: a step
  std::function<void(const QString&)> selected;  // "" when none
  std::function<void(LayerPtr)> editText;
  std::function<void()> changed;                 // while a gesture runs
};

class LayerTool final : public CanvasTool {
 public:
  LayerTool(EditorCanvas* canvas, LayerToolHost host);

  const QString& selectedId() const { return selected_; }
  void select(const QString& id);
  // The selected layer's corner handle, in canvas coordinates.
  std::optional<QPointF> handlePosition() const;

  void press(QPointF at) override;
  void move(QPointF at) override;
  void release(QPointF at) override;
  void cancel() override;
  void doubleClick(QPointF at) override;
  void pinchStarted(QPointF centre) override;
  void pinch(const Pinch& pinch) override;
  void pinchEnded() override;
  void wheel(QPointF at, double steps) override;
  void paintOverlay(QPainter& painter) override;

 private:
  enum class Drag { none, move, turn, pinch };
  LayerPtr selectedLayer() const;
  LayerPtr layerAt(QPointF at) const;
  QPolygonF outline(const EditorLayer& layer) const;
  void begin(Drag drag, QPointF at);
  void finish();

  EditorCanvas* canvas_;
  LayerToolHost host_;
  QString selected_;
  Drag drag_ = Drag::none;
  LayerPtr start_;                  // the layer when the gesture began
  std::optional<EditorLayer> live_;  // the layer as the gesture has it
  QPointF pressAt_;
};

}  // namespace kelvo
