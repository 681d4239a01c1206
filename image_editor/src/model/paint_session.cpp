/*
 * Keeps whole layer lists as steps and moves an index through them; the opening list stays at step
 * 0.
 */
#include "model/paint_session.h"

namespace kelvo {

PaintSession::PaintSession(std::vector<LayerPtr> opened) {
  for (const LayerPtr& layer : opened) openedWith_.push_back(layer->id);
  steps_.push_back(std::move(opened));
}

std::vector<LayerPtr> PaintSession::newLayers() const {
  std::vector<LayerPtr> fresh;
  for (const LayerPtr& layer : layers())
    if (!openedWith_.contains(layer->id)) fresh.push_back(layer);
  return fresh;
}

void PaintSession::push(std::vector<LayerPtr> layers) {
  // Compares layer pointers, so an unchanged list adds no step and leaves redo intact. A real
  // change discards the steps after the current one.
  if (layers == this->layers()) return;
  steps_.erase(steps_.begin() + position_ + 1, steps_.end());
  steps_.push_back(std::move(layers));
  position_ = historyLength() - 1;
}

void PaintSession::undo() {
  if (canUndo()) --position_;
}

void PaintSession::redo() {
  if (canRedo()) ++position_;
}

}  // namespace kelvo
