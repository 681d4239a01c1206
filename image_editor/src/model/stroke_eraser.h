// The eraser: it removes only the part of a stroke that it touched, so a
// stroke crossed in the middle falls into two strokes.
#pragma once

#include "model/editor_layer.h"

#include <vector>

namespace kelvo {

// The eraser's track in picture coordinates and its radius (picture pixels).
struct EraserTrack {
  std::vector<QPointF> points;
  double radius = 10;
};

// The layers after erasing along `track`: text layers and untouched strokes
// stay as they are (the same pointers); a touched stroke is replaced, in its
// place, by the pieces left of it (none when it was wholly erased). Pieces
// carry the stroke's place, scale and rotation folded into their points.
std::vector<LayerPtr> eraseAlong(const std::vector<LayerPtr>& layers, const EraserTrack& track);

}  // namespace kelvo
