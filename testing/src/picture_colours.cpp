/*
 * Searches a picture for pixels near a colour. Both searches bring the picture to 32 bits, clip
 * the area to it and test each pixel with closeTo(), one counting the hits and the other growing a
 * rectangle around them.
 */
#include "picture_colours.h"

#include <cstdlib>

namespace kelvo::testing {
namespace {

// A null area means the whole image; one wholly outside it gives an empty box, over which the
// loops do not run.
QRect within(const QImage& image, QRect area) { return area.isNull() ? image.rect() : area.intersected(image.rect()); }

QImage thirtyTwoBits(const QImage& image) {
  if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) return image;
  return image.convertToFormat(QImage::Format_RGB32);
}

QColor at(const QImage& image, int x, int y) {
  // Reads the scan line as QRgb, so the image must have come through thirtyTwoBits().
  return QColor::fromRgb(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
}

}  // namespace

bool closeTo(QColor pixel, QColor colour, int tolerance) {
  // The bound is exclusive: with a tolerance of 40, a difference of 39 passes and 40 does not.
  return std::abs(pixel.red() - colour.red()) < tolerance && std::abs(pixel.green() - colour.green()) < tolerance &&
         std::abs(pixel.blue() - colour.blue()) < tolerance;
}

int pixelsNear(const QImage& shot, QColor colour, QRect area, int tolerance) {
  const QImage image = thirtyTwoBits(shot);
  const QRect box = within(image, area);
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (closeTo(at(image, x, y), colour, tolerance)) ++count;
  return count;
}

std::optional<QRect> boundsNear(const QImage& shot, QColor colour, QRect area, int tolerance) {
  const QImage image = thirtyTwoBits(shot);
  const QRect box = within(image, area);
  std::optional<QRect> bounds;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (closeTo(at(image, x, y), colour, tolerance)) {
        // Hits at (2, 3) and (5, 4) give a rectangle at (2, 3), 4 wide and 2 high.
        bounds = bounds ? bounds->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
      }
  return bounds;
}

}  // namespace kelvo::testing
