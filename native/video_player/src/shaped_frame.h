// How a view draws a frame: turned upright by the file's rotation tag,
// mirrored, turned by the view's quarter turns and cut to its crop, fitted
// whole into the view with its proportions kept.
#pragma once

#include "kelvo/video_player/video_player_service.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSizeF>
#include <QTransform>

namespace kelvo {

// The map from the pixels of a `size` frame to the shaped picture before
// the crop, for a tag of `rotation` clockwise degrees (a multiple of 90).
QTransform shapeTransform(QSizeF size, int rotation, const VideoViewShape& shape);
// The size of the shaped picture before the crop.
QSizeF shapedSize(QSizeF size, int rotation, const VideoViewShape& shape);

// Draws `frame` shaped into the middle of `area` on black, its pixels
// `pixelAspect` times as wide as high.
void drawShapedFrame(QPainter& painter, const QRect& area, const QImage& frame, int rotation,
                     const VideoViewShape& shape, double pixelAspect = 1);

}  // namespace kelvo
