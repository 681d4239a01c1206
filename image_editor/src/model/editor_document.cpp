/*
 * Makes changed copies of a document and leaves the original alone, so the history can hold its
 * steps as independent snapshots.
 */
#include "model/editor_document.h"

#include <algorithm>

namespace kelvo {

EditorDocument EditorDocument::withLayers(std::vector<LayerPtr> list) const {
  EditorDocument copy = *this;
  copy.layers = std::move(list);
  return copy;
}

EditorDocument EditorDocument::withFrame(PictureFrame value) const {
  EditorDocument copy = *this;
  copy.frame = value;
  return copy;
}

EditorDocument EditorDocument::withLook(TuneSettings tuneValue, QString filterId) const {
  EditorDocument copy = *this;
  copy.tune = tuneValue;
  copy.filter = std::move(filterId);
  return copy;
}

EditorDocument EditorDocument::withPicture(QImage value) const {
  EditorDocument copy = *this;
  copy.picture = std::move(value);
  // Cuts the crop to the new picture: 500 by 500 at (100, 100) on a 400 by 300 picture becomes 300
  // by 200.
  copy.frame.crop = copy.frame.crop.intersected(QRect(QPoint(0, 0), copy.picture.size()));
  return copy;
}

int EditorDocument::indexOf(const QString& id) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i]->id == id) return int(i);
  return -1;
}

bool EditorDocument::sameEdits(const EditorDocument& other) const {
  // Layers are compared by pointer, so an equal layer built anew counts as a change.
  return frame == other.frame && tune == other.tune && filter == other.filter && layers == other.layers;
}

std::vector<LayerPtr> withLayer(std::vector<LayerPtr> layers, LayerPtr layer) {
  // Replacing in place keeps the layer's position in the drawing order.
  for (LayerPtr& existing : layers) {
    if (existing->id == layer->id) {
      existing = std::move(layer);
      return layers;
    }
  }
  layers.push_back(std::move(layer));
  return layers;
}

std::vector<LayerPtr> withoutLayer(std::vector<LayerPtr> layers, const QString& id) {
  std::erase_if(layers, [&](const LayerPtr& layer) { return layer->id == id; });
  return layers;
}

}  // namespace kelvo
