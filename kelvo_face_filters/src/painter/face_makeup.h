// The make-up painters; the canvas already carries the face's frame, `s` is
// the look's strength (0..1).
#pragma once

#include "painter/face_local.h"

#include <QColor>
#include <QPainter>

#include <vector>

namespace kelvo::facepaint {

struct FreckleSpot {
  double x, y, size, k;
};
// The 90 fixed freckles, made once from seed 11.
const std::vector<FreckleSpot>& freckleSpots();

void blush(QPainter& canvas, const FaceLocal& local, double s);
void freckles(QPainter& canvas, const FaceLocal& local, double s);
void eyeshadow(QPainter& canvas, const FaceLocal& local, double s);
void eyeliner(QPainter& canvas, const FaceLocal& local, double s);
void eyelashes(QPainter& canvas, const FaceLocal& local, double s);
void lipstick(QPainter& canvas, const FaceLocal& local, QColor colour, double s);

}  // namespace kelvo::facepaint
