// One face's landmarks in picture pixels, with every landmark a face finder
// did not give filled in from a face frame that follows the eyes: origin
// midway between the eyes, x towards eye B, y towards the chin, one unit the
// eye distance.
#pragma once

#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>
#include <vector>

namespace kelvo {

using FacePoints = std::vector<QPointF>;

// What a face finder may know of a face, all in picture pixels.
struct FaceKeys {
  std::optional<QPointF> cheekA, cheekB, chin, mouth, nose, top;
  std::optional<double> mouthOpen, mouthWidth, width;
  FacePoints eyeAOutline, eyeBOutline, lips, lipsInner, oval;
};

struct FaceShape {
  QPointF eyeA, eyeB;
  QPointF nose, mouth;
  double mouthWidth = 0;
  double mouthOpen = 0;
  QPointF chin, top;
  QPointF cheekA, cheekB;
  double width = 0;
  FacePoints oval, lips, lipsInner, eyeAOutline, eyeBOutline;
  QPointF across, down;

  // `centre` is any point of the face below the eyes: it only decides which
  // way `down` points. The eyes may come in either order.
  static FaceShape fromKeys(QPointF centre, QPointF eyeA, QPointF eyeB, const FaceKeys& keys = {});
  // A cartoon face inside `rect`.
  static FaceShape sample(const QRectF& rect, double eyeLine = 0.56, double scale = 0.21);

  // Frame units to picture pixels, column-major 4 x 4.
  std::array<double, 16> matrix() const;
  // A picture point in frame units.
  QPointF local(QPointF point) const;
  // The picture's downward direction in frame axes.
  QPointF localDirection() const { return {across.y(), down.y()}; }
};

}  // namespace kelvo
