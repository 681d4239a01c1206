/*
 * Works out which part of the picture survives an edit, how big the result is, and how points move
 * from the opened picture to the edited one. framedSize and pictureToFramed both start from
 * keptRect, so size and mapping agree on the same rectangle. The ratio and corner functions
 * further down are separate arithmetic on rectangles for the crop editor. Nothing here holds
 * state: each function answers from its arguments.
 */
#include "model/picture_geometry.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kelvo {

// A crop that misses the picture altogether counts as no crop, so a stale rectangle cannot produce
// an empty result from a picture that has pixels.
QRect keptRect(const PictureFrame& frame, QSize pictureSize) {
  const QRect whole(QPoint(0, 0), pictureSize);
  if (frame.crop.isEmpty()) return whole;
  const QRect kept = frame.crop.intersected(whole);
  return kept.isEmpty() ? whole : kept;
}

QSize framedSize(const PictureFrame& frame, QSize pictureSize) {
  const QSize kept = keptRect(frame, pictureSize).size();
  // An odd count of quarter turns swaps the sides; the remainder is also nonzero for negative odd
  // counts, such as -1.
  return frame.turns % 2 ? kept.transposed() : kept;
}

QTransform pictureToFramed(const PictureFrame& frame, QSize pictureSize) {
  const QRect kept = keptRect(frame, pictureSize);
  const double w = kept.width();
  const double h = kept.height();
  QTransform toKept = QTransform::fromTranslate(-kept.x(), -kept.y());
  QTransform turn;
  // Brings a negative count into 0..3 as well: -1 % 4 is -1, plus 4 is 3, so one turn back equals
  // three forward.
  switch (((frame.turns % 4) + 4) % 4) {
    // The offset brings the turned rectangle back to the origin. With 100 by 50 kept, the top left
    // (0, 0) lands on (50, 0), the top right of a 50 by 100 result.
    case 1: turn = QTransform(0, 1, -1, 0, h, 0); break;   // (x, y) -> (h - y, x)
    case 2: turn = QTransform(-1, 0, 0, -1, w, h); break;  // (w - x, h - y)
    case 3: turn = QTransform(0, -1, 1, 0, 0, w); break;   // (y, w - x)
    default: break;
  }
  QTransform mirror;
  if (frame.flip) {
    // The mirror comes after the turn, so it needs the width after turning, not the kept width.
    const QSize framed = framedSize(frame, pictureSize);
    mirror = QTransform(-1, 0, 0, 1, framed.width(), 0);
  }
  // Qt multiplies points from the left, so the leftmost matrix acts first: move the crop to the
  // origin, turn, then mirror.
  return toKept * turn * mirror;
}

PictureFrame turnedClockwise(PictureFrame frame) {
  // Mirroring and turning do not commute: under a mirror, a turn the user
  // sees as clockwise is a counter-clockwise turn before it.
  frame.turns = frame.flip ? (frame.turns + 3) % 4 : (frame.turns + 1) % 4;
  return frame;
}

PictureFrame mirrored(PictureFrame frame) {
  frame.flip = !frame.flip;
  return frame;
}

// Whatever is neither "Original" nor two positive numbers around one star stays free, which is how
// "Free" is read. "16*9" gives about 1.78.
CropRatio CropRatio::parse(const QString& label) {
  CropRatio ratio;
  ratio.label = label;
  if (label.compare(QStringLiteral("Original"), Qt::CaseInsensitive) == 0) {
    ratio.kind = Kind::original;
    return ratio;
  }
  const QStringList parts = label.split(QLatin1Char('*'));
  bool okW = false;
  bool okH = false;
  const double w = parts.size() == 2 ? parts[0].trimmed().toDouble(&okW) : 0;
  const double h = parts.size() == 2 ? parts[1].trimmed().toDouble(&okH) : 0;
  if (okW && okH && w > 0 && h > 0) {
    ratio.kind = Kind::fixed;
    ratio.ratio = w / h;
  }
  return ratio;
}

std::optional<double> ratioValue(const CropRatio& ratio, QSize shownSize) {
  switch (ratio.kind) {
    case CropRatio::Kind::free: return std::nullopt;
    case CropRatio::Kind::original:
      if (shownSize.isEmpty()) return std::nullopt;
      return double(shownSize.width()) / shownSize.height();
    case CropRatio::Kind::fixed: return ratio.ratio;
  }
  return std::nullopt;
}

QRect fitRatio(QRect bounds, double ratio, QPointF centre) {
  // Written as a negation so that a NaN ratio is turned away too.
  if (bounds.isEmpty() || !(ratio > 0)) return bounds;
  int w = bounds.width();
  int h = int(std::lround(w / ratio));
  // Full width is tried first, then full height. Bounds of 100 by 50 with ratio 1 want a height of
  // 100, so the answer becomes 50 by 50.
  if (h > bounds.height()) {
    h = bounds.height();
    w = std::min(bounds.width(), int(std::lround(h * ratio)));
  }
  w = std::max(1, w);
  h = std::max(1, h);
  int x = int(std::lround(centre.x() - w / 2.0));
  int y = int(std::lround(centre.y() - h / 2.0));
  // Uses left plus width because QRect::right() is one less than the true edge. A 50 wide
  // rectangle centred on x = 90 in bounds of 100 starts at 50, not 65.
  x = std::clamp(x, bounds.left(), bounds.left() + bounds.width() - w);
  y = std::clamp(y, bounds.top(), bounds.top() + bounds.height() - h);
  return QRect(x, y, w, h);
}

QRect dragCorner(QRect rect, int corner, QPointF pointer, std::optional<double> ratio, QRect bounds, int minimum) {
  // The fixed corner, and the direction the dragged one lies from it.
  const double left = rect.x();
  const double top = rect.y();
  const double right = rect.x() + rect.width();
  const double bottom = rect.y() + rect.height();
  const QPointF anchor = corner == 0 ? QPointF(right, bottom)
                         : corner == 1 ? QPointF(left, bottom)
                         : corner == 2 ? QPointF(left, top)
                                       : QPointF(right, top);
  const double dx = (corner == 1 || corner == 2) ? 1 : -1;
  const double dy = (corner == 2 || corner == 3) ? 1 : -1;
  // The room the bounds leave in that direction.
  const double roomW = dx > 0 ? bounds.x() + bounds.width() - anchor.x() : anchor.x() - bounds.x();
  const double roomH = dy > 0 ? bounds.y() + bounds.height() - anchor.y() : anchor.y() - bounds.y();
  // Measured from the anchor towards the dragged corner, so a pull past the anchor is negative and
  // becomes the minimum. The inner max keeps the upper limit from falling below the lower one,
  // which std::clamp does not allow.
  double w = std::clamp((pointer.x() - anchor.x()) * dx, double(minimum), std::max(double(minimum), roomW));
  double h = std::clamp((pointer.y() - anchor.y()) * dy, double(minimum), std::max(double(minimum), roomH));
  if (ratio && *ratio > 0) {
    // Follow the pointer along the larger of the two pulls.
    if (w / *ratio > h) h = w / *ratio; else w = h * *ratio;
    // Shrinking one side to its room recomputes the other, so the ratio survives both limits.
    if (w > roomW) { w = roomW; h = w / *ratio; }
    if (h > roomH) { h = roomH; w = h * *ratio; }
  }
  const int iw = std::max(1, int(std::lround(w)));
  const int ih = std::max(1, int(std::lround(h)));
  // The position is derived from the rounded anchor and the rounded size, so the fixed corner does
  // not jitter during a drag.
  const int x = dx > 0 ? int(std::lround(anchor.x())) : int(std::lround(anchor.x())) - iw;
  const int y = dy > 0 ? int(std::lround(anchor.y())) : int(std::lround(anchor.y())) - ih;
  return QRect(x, y, iw, ih).intersected(bounds);
}

}  // namespace kelvo
