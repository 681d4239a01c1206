/*
 * Converts a face's landmarks to frame units, so painters can use fixed sizes on a face of any
 * scale. Points go through shape.local, lengths are divided by the eye distance, and mouthOpen is
 * copied unchanged.
 */
#include "painter/face_local.h"

#include <algorithm>
#include <cmath>

namespace kelvo::facepaint {

FaceLocal FaceLocal::of(const FaceShape& shape) {
  // The floor of 1 prevents division by zero when the eyes coincide. Eyes 100 apart and a width of
  // 300 give halfWidth 1.5.
  const double unit = std::max(1.0, std::hypot(shape.eyeB.x() - shape.eyeA.x(), shape.eyeB.y() - shape.eyeA.y()));
  const auto points = [&shape](const FacePoints& list) {
    FacePoints converted;
    converted.reserve(list.size());
    for (const QPointF& p : list) converted.push_back(shape.local(p));
    return converted;
  };
  FaceLocal local;
  local.nose = shape.local(shape.nose);
  local.mouth = shape.local(shape.mouth);
  local.chin = shape.local(shape.chin);
  local.top = shape.local(shape.top);
  local.cheekA = shape.local(shape.cheekA);
  local.cheekB = shape.local(shape.cheekB);
  local.mouthWidth = shape.mouthWidth / unit;
  local.mouthOpen = shape.mouthOpen;
  local.halfWidth = shape.width / unit / 2;
  local.oval = points(shape.oval);
  local.lips = points(shape.lips);
  local.lipsInner = points(shape.lipsInner);
  local.eyeAOutline = points(shape.eyeAOutline);
  local.eyeBOutline = points(shape.eyeBOutline);
  return local;
}

// Smaller y is higher; without lip points the mouth centre's y is returned.
double FaceLocal::lipTop() const {
  double top = mouth.y();
  for (const QPointF& p : lips) top = std::min(top, p.y());
  return top;
}

}  // namespace kelvo::facepaint
