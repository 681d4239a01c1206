// The picture's frame: the crop (a rectangle of the opened picture), the
// quarter turns clockwise and the mirror, applied in that order; and the
// crop ratios of the crop editor.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>

#include <optional>

namespace kelvo {

struct PictureFrame {
  QRect crop;         // in picture pixels; empty means the whole picture
  int turns = 0;      // quarter turns clockwise, 0..3
  bool flip = false;  // mirrored left to right after turning

  bool operator==(const PictureFrame&) const = default;
};

// The rectangle of the picture that is kept.
QRect keptRect(const PictureFrame& frame, QSize pictureSize);
// The size of the edited picture (the kept rectangle, turned).
QSize framedSize(const PictureFrame& frame, QSize pictureSize);
// From picture coordinates to those of the edited picture.
QTransform pictureToFramed(const PictureFrame& frame, QSize pictureSize);

// A quarter turn clockwise, and a mirror, of what the user sees.
PictureFrame turnedClockwise(PictureFrame frame);
PictureFrame mirrored(PictureFrame frame);

// One choice of the crop editor: free, the picture's own shape, or a fixed
// width : height.
struct CropRatio {
  enum class Kind { free, original, fixed };
  QString label;
  Kind kind = Kind::free;
  double ratio = 0;  // width / height when fixed

  static CropRatio parse(const QString& label);  // "Free", "Original", "16*9"
};

// The width : height a ratio keeps for a picture shown as `shownSize`;
// nothing for free.
std::optional<double> ratioValue(const CropRatio& ratio, QSize shownSize);

// The largest rectangle of whole pixels with the given width : height that
// lies inside `bounds`, centred on `centre` as far as the bounds allow.
QRect fitRatio(QRect bounds, double ratio, QPointF centre);

// A crop rectangle after dragging its corner `corner` (0 top left, 1 top
// right, 2 bottom right, 3 bottom left) to `pointer`: the opposite corner
// stays, the ratio is kept when given, and the rectangle stays inside
// `bounds` and at least `minimum` pixels on each side.
QRect dragCorner(QRect rect, int corner, QPointF pointer, std::optional<double> ratio, QRect bounds, int minimum);

}  // namespace kelvo
