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
#include <functional>
#include <optional>

namespace kelvo::testing {

// Whether `pixel` is a strong colour rather than a grey.
bool saturated(QColor pixel);

// The `index`-th (from 1) of a roll card's action tiles, which share a row
// with the red "Delete" tile at its end; found from the red glyph: the tiles
// begin where the row first turns from the card's colour, and each ends
// where it turns back. A point inside the tile, or nothing.
std::optional<QPoint> actionTile(const QImage& shot, int index);

// What a look at the screen finds to click: a point, or nothing.
using PointFinder = std::function<std::optional<QPoint>(const QImage& shot)>;

// Looks until `find` answers one point in every look for `still`: a target
// found while the page still moves (a picture or a player that comes late, a
// card that folds) is never clicked where it was. `whenMissing` runs after a
// look that found nothing (to turn the page, say). The point, or nothing once
// the patience ran out, when it says on stderr what it saw under `what` and
// keeps the last look beside the bundle. `shot` holds the last look.
std::optional<QPoint> waitForSettled(XSession& x, xcb_window_t window, const char* what, const PointFinder& find,
                                     QImage& shot, std::chrono::milliseconds patience,
                                     const std::function<void(const QImage&)>& whenMissing = {},
                                     std::chrono::milliseconds still = std::chrono::seconds(1));

// Turns the page down until the `index`-th (from 1) action tile of the roll
// card has settled (`waitForSettled`); the point to click, or nothing when the
// patience ran out. `shot` holds the last screenshot.
std::optional<QPoint> waitForActionTile(XSession& x, xcb_window_t window, int index, QImage& shot,
                                        std::chrono::milliseconds patience);

// Waits until the window shows the sound editor: its strips carry the play
// line and the overview's frame in the theme's red, far more of it than any
// other screen draws. `shot` holds the last look.
bool waitForTheSoundEditor(XSession& x, xcb_window_t window, QImage& shot, std::chrono::milliseconds patience);

}  // namespace kelvo::testing
