// A face's landmarks in its own frame units, what every painter draws with.
#pragma once

#include "face_shape.h"

namespace kelvo::facepaint {

struct FaceLocal {
  QPointF nose, mouth, chin, top, cheekA, cheekB;
  double mouthWidth = 0;
  double mouthOpen = 0;
  double halfWidth = 0;
  FacePoints oval, lips, lipsInner, eyeAOutline, eyeBOutline;

  static FaceLocal of(const FaceShape& shape);
  // The top edge of the upper lip.
  double lipTop() const;
};

}  // namespace kelvo::facepaint
