// A face filter shown on the small cartoon face: hats and cat ears on the
// whole head, everything else on a closer face. Painted once per size.
#pragma once

#include "face_look.h"

#include <QImage>
#include <QPainter>

namespace kelvo {

class FaceFilterThumb {
 public:
  explicit FaceFilterThumb(FaceFilter filter) : filter_(filter) {}
  FaceFilter filter() const { return filter_; }
  // Paints over `area`.
  void paint(QPainter& painter, const QRectF& area);

 private:
  FaceFilter filter_;
  QImage cached_;
  qreal cachedRatio_ = 0;
};

// The thumbnail's face for `filter` inside `area`.
void paintFilterThumb(QPainter& painter, const QRectF& area, FaceFilter filter);

}  // namespace kelvo
