// The decorations drawn over a face: googly eyes, hearts, cat ears,
// glasses, moustache, beard and stubble. The canvas carries the face frame.
#pragma once

#include "painter/face_local.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <optional>
#include <vector>

namespace kelvo::facepaint {

// The pupil's swing angle of eye 0 (A) or 1 (B) at `time`.
double googlyAngle(int eye, double time);
// The pupil centre of eye 0 or 1, hanging along `direction`.
QPointF googlyPupil(int eye, QPointF direction, double time);
// The hearts' scale at `time`.
double loveScale(double time);

// The three fixed dot lists of the stubble (520, 380 and 200 points in the
// unit square), made once from seed 5.
const std::array<std::vector<QPointF>, 3>& stubbleSpots();

// The bearded part of the face (even-odd, the mouth cut out), or nothing
// when the outline has fewer than five points below `from`.
std::optional<QPainterPath> beardArea(const FaceLocal& local, double cheek = 0.12, double from = 0.38,
                                      double grow = 1.05);

void googly(QPainter& canvas, QPointF direction, double time);
void love(QPainter& canvas, double time);
void cat(QPainter& canvas, const FaceLocal& local, double time);
void glasses(QPainter& canvas, const FaceLocal& local);
void moustache(QPainter& canvas, const FaceLocal& local);
void beard(QPainter& canvas, const FaceLocal& local);
void stubble(QPainter& canvas, const FaceLocal& local);

}  // namespace kelvo::facepaint
