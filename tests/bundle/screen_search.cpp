/*
 * Picks out click targets in window grabs by colour alone and polls until they can be used. The
 * settling wait grabs a fresh image for each look and hands it to a finder; the action tile wait
 * plugs the tile finder into it and scrolls on each miss. The sound editor wait instead accepts
 * the first look that matches. Every look overwrites the caller's image, so on return it is the
 * one last judged.
 */
#include "screen_search.h"

#include "program.h"
#include "test_support.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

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
  // The box spans all red in the shot, so red elsewhere spoils it: a glyph at x 300 to 319 plus
  // one red pixel at x 100 gives a width of 220, and nothing is returned.
  if (red.isEmpty() || red.width() > 40) return std::nullopt;
  const int y = red.center().y();
  const QColor card = shot.pixelColor(24, y);
  int tile = 0;
  bool inTile = false;
  for (int x = 24; x < red.left() - 60; ++x) {
    const bool onCard = closeTo(shot.pixelColor(x, y), card, 8);
    // A tile counts only on the step from card to non-card; for index 1, a tile starting at x 100
    // gives x 130.
    if (!onCard && !inTile && ++tile == index) return QPoint(x + 30, y);
    inTile = !onCard;
  }
  return std::nullopt;
}

std::optional<QPoint> waitForSettled(XSession& x, xcb_window_t window, const char* what, const PointFinder& find,
                                     QImage& shot, std::chrono::milliseconds patience,
                                     const std::function<void(const QImage&)>& whenMissing,
                                     std::chrono::milliseconds still) {
  std::optional<QPoint> seen;
  QElapsedTimer standing;
  int looks = 0, moves = 0;
  const bool settled = waitUntil(
      [&] {
        shot = x.grab(window);
        ++looks;
        const std::optional<QPoint> now = shot.isNull() ? std::nullopt : find(shot);
        if (!now && whenMissing && !shot.isNull()) whenMissing(shot);
        // A shift of even one pixel restarts the clock. The first look always lands here, so the
        // timer is started before its elapsed time is read.
        if (!now || now != seen) {
          if (now && seen) ++moves;
          seen = now;
          standing.start();
          return false;
        }
        return standing.elapsed() >= still.count();
      },
      patience);
  if (settled) return seen;
  if (seen)
    std::fprintf(stderr, "%s: last seen at (%d, %d), still for %lld ms, moved %d times in %d looks\n", what, seen->x(),
                 seen->y(), static_cast<long long>(standing.elapsed()), moves, looks);
  else
    std::fprintf(stderr, "%s: not seen in the last of %d looks (moved %d times before)\n", what, looks, moves);
  saveShot(shot, QStringLiteral("unsettled_%1.png").arg(QString::fromLatin1(what).replace(QLatin1Char(' '), QLatin1Char('_'))));
  return std::nullopt;
}

std::optional<QPoint> waitForActionTile(XSession& x, xcb_window_t window, int index, QImage& shot,
                                        std::chrono::milliseconds patience) {
  const std::string what = "action tile " + std::to_string(index);
  return waitForSettled(
      x, window, what.c_str(), [index](const QImage& look) { return actionTile(look, index); }, shot, patience,
      [&x, window](const QImage& look) { x.wheel(window, look.width() / 2, look.height() / 2, 2); });
}

bool waitForTheSoundEditor(XSession& x, xcb_window_t window, QImage& shot, std::chrono::milliseconds patience) {
  const auto shows = [](const QImage& look) {
    if (look.isNull()) return false;
    int red = 0;
    for (int y = 56; y < look.height() / 2; ++y)
      for (int x = 0; x < look.width(); ++x) {
        const QColor c = look.pixelColor(x, y);
        if (c.red() > 140 && c.green() < 90 && c.blue() < 90) ++red;
      }
    return red > 2000;
  };
  return waitUntil(
      [&] {
        shot = x.grab(window);
        return shows(shot);
      },
      patience);
}

}  // namespace kelvo::testing
