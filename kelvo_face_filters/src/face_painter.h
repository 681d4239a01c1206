// Drawing a face look over one face, and the cartoon face the tray's
// thumbnails show each filter on.
#pragma once

#include "face_look.h"
#include "face_shape.h"

#include <QPainter>
#include <QTransform>

namespace kelvo {

// The face's frame-to-picture transform as a painter transform.
QTransform faceTransform(const FaceShape& shape);

// Draws `look` over `shape`: make-up first, then facial hair, then the eye
// decorations and cat ears, hats last. `time` drives the animated items.
void paintFaceLook(QPainter& canvas, const FaceShape& shape, const FaceLook& look, double time = 0);

void paintSampleFace(QPainter& canvas, const FaceShape& shape);

}  // namespace kelvo
