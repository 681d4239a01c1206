// The path routines every face painter draws with, in frame units.
#pragma once

#include "face_shape.h"

#include <QPainterPath>

namespace kelvo::facepaint {

// A closed smooth curve through the midpoints of consecutive points, pulled
// towards the points; empty below three points.
QPainterPath closedPath(const FacePoints& points);
// An open smooth curve through the points appended to `path`; with `move`
// false it joins the path's current point by a straight line.
void through(QPainterPath& path, const FacePoints& points, bool move = true);
QPointF centre(const FacePoints& points);
// The point at fraction `t` (clamped) along the list, by index.
QPointF along(const FacePoints& points, double t);
// The upper (or lower) lid line of an eye outline, from the inner to the
// outer corner; `side` is -1 for eye A and +1 for eye B.
FacePoints lid(const FacePoints& outline, int side, bool lower = false);
// One tapered, curved hair 2 * root wide at its base.
void lash(QPainterPath& path, QPointF base, double angle, double length, bool down = false, double root = 0.0055);
// A closed star with `points` tips, the first straight above the centre.
QPainterPath star(QPointF centre, int points, double outer, double inner);

}  // namespace kelvo::facepaint
