// The crop page's grips: which one a touch takes (a corner within 36
// pixels, in the order top-left, top-right, bottom-left, bottom-right, else
// the whole box within 8 pixels of it) and how a drag moves it, keeping the
// rectangle inside the picture and at least 0.1 wide and high.
#pragma once

#include "services/video_edit_state.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace kelvo {

enum class CropGrip { topLeft, topRight, bottomLeft, bottomRight, move };

inline constexpr double kCornerReach = 36;
inline constexpr double kMoveReach = 8;
inline constexpr double kMinCrop = 0.1;

// The rectangle the page starts with: `current`, or 0.1..0.9 both ways.
CropRect startingCrop(const std::optional<CropRect>& current);

// The grip taken by a touch at `point` in a box of `size`, or none.
std::optional<CropGrip> gripAt(const CropRect& rect, QPointF point, QSizeF size);

// The rectangle after a move of (dx, dy) pixels in a box of `size`.
CropRect dragCrop(const CropRect& rect, CropGrip grip, double dx, double dy, QSizeF size);

}  // namespace kelvo
