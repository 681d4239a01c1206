// Where a new top-level window goes on its screen: at the asked place and
// size while that lies inside the screen's free area (the area without
// task bars and panels); else moved in, and when it is larger than the
// area, as large as the area. All values in the same pixels.
#pragma once

#include <algorithm>

namespace kelvo::host {

struct WindowBox {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowBox&, const WindowBox&) = default;
};

inline WindowBox FitWindowInArea(const WindowBox& asked, const WindowBox& area) {
  if (area.width <= 0 || area.height <= 0) return asked;  // nothing known of the screen
  WindowBox fitted = asked;
  fitted.width = std::min(asked.width, area.width);
  fitted.height = std::min(asked.height, area.height);
  fitted.x = std::clamp(asked.x, area.x, area.x + area.width - fitted.width);
  fitted.y = std::clamp(asked.y, area.y, area.y + area.height - fitted.height);
  return fitted;
}

}  // namespace kelvo::host
