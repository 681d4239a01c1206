// Looking at pictures of widgets and screens: how many pixels of a colour
// an area holds, and where they lie.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

namespace kelvo::testing {

// Whether `pixel` is within `tolerance` of `colour` in each channel.
bool closeTo(QColor pixel, QColor colour, int tolerance = 40);

// Pixels of `image` (within `area` when it is given) close to `colour`.
int pixelsNear(const QImage& image, QColor colour, QRect area = {}, int tolerance = 40);

// The smallest rectangle holding every pixel of `area` close to `colour`;
// nothing when there is none.
std::optional<QRect> boundsNear(const QImage& image, QColor colour, QRect area, int tolerance = 40);

}  // namespace kelvo::testing
