#include "screen_search.h"

#include "test_support.h"

#include <algorithm>
#include <cstdlib>

namespace kelvo::testing {
bool saturated(QColor pixel) {
  return std::max({pixel.red(), pixel.green(), pixel.blue()}) - std::min({pixel.red(), pixel.green(), pixel.blue()}) >
         45;
}

std::optional<QPoint> actionTile(const QImage& shot, int index) {
  QRect red;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      if (pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90) red |= QRect(x, y, 1, 1);
    }
  if (red.isEmpty() || red.width() > 40) return std::nullopt;
  const int y = red.center().y();
  const QColor card = shot.pixelColor(24, y);
  int tile = 0;
  bool inTile = false;
  for (int x = 24; x < red.left() - 60; ++x) {
    const bool onCard = closeTo(shot.pixelColor(x, y), card, 8);
    if (!onCard && !inTile && ++tile == index) return QPoint(x + 30, y);
    inTile = !onCard;
  }
  return std::nullopt;
}

std::optional<QPoint> waitForActionTile(XSession& x, xcb_window_t window, int index, QImage& shot,
                                        std::chrono::milliseconds patience) {
  std::optional<QPoint> tile, before;
  const bool found = waitUntil(
      [&] {
        shot = x.grab(window);
        if (shot.isNull()) return false;
        before = tile;
        if ((tile = actionTile(shot, index))) return tile == before;
        x.wheel(window, shot.width() / 2, shot.height() / 2, 2);
        return false;
      },
      patience);
  return found ? tile : std::nullopt;
}

}  // namespace kelvo::testing
