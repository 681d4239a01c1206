// A video's rotation tag as the quarter turn it is shown with, the same in
// the viewer, the editors and every size read from a probe. Tags that are
// not a multiple of 90 are rounded to the nearest quarter turn, as players
// do (45 turns as 90, 44 as 0).
#pragma once

#include <cmath>

namespace kelvo {

// Clockwise degrees 0, 90, 180 or 270 for a clockwise tag of any value; 0
// for a value that is not finite.
inline int quarterTurnDegrees(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  const long quarters = std::lround(std::fmod(degrees, 360.0) / 90.0);
  return int(((quarters % 4) + 4) % 4) * 90;
}

}  // namespace kelvo
