// Looking at screenshots: a roll card's action tiles, and the wait for one
// (the pixels of a colour are counted and found by picture_colours.h).
#pragma once

#include "picture_colours.h"
#include "x_session.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <optional>

namespace kelvo::testing {

// Whether `pixel` is a strong colour rather than a grey.
bool saturated(QColor pixel);

// The `index`-th (from 1) of a roll card's action tiles, which share a row
// with the red "Delete" tile at its end; found from the red glyph: the tiles
// begin where the row first turns from the card's colour, and each ends
// where it turns back. A point inside the tile, or nothing.
std::optional<QPoint> actionTile(const QImage& shot, int index);

// Turns the page down until the `index`-th (from 1) action tile of the roll
// card stands still in two shots; the point to click, or nothing when the
// patience ran out. `shot` holds the last screenshot.
std::optional<QPoint> waitForActionTile(XSession& x, xcb_window_t window, int index, QImage& shot,
                                        std::chrono::milliseconds patience);

}  // namespace kelvo::testing
