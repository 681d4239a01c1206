// The hats worn on top of the head, and the small shapes they share. The
// canvas carries the face frame.
#pragma once

#include "painter/face_local.h"

#include <QPainter>

#include <array>
#include <vector>

namespace kelvo::facepaint {

// A round stone with its highlight.
void gem(QPainter& canvas, QPointF centre, double radius, QRgb colour);
// A four-pointed sparkle.
void glint(QPainter& canvas, QPointF centre, double size);
// The soft shadow a brim casts on the forehead.
void brimShade(QPainter& canvas, double half, double y);

struct Strand {
  QPointF start, end;
};
// The toque pompom's fixed strands in pompom units (110 light, 40 dark),
// made once from seed 3.
const std::array<std::vector<Strand>, 2>& pomStrands();

void partyHat(QPainter& canvas, const FaceLocal& local);
void crown(QPainter& canvas, const FaceLocal& local);
void tiara(QPainter& canvas, const FaceLocal& local);
void cowboyHat(QPainter& canvas, const FaceLocal& local);
void truckerCap(QPainter& canvas, const FaceLocal& local);
void backwardsCap(QPainter& canvas, const FaceLocal& local);
void toque(QPainter& canvas, const FaceLocal& local);

}  // namespace kelvo::facepaint
