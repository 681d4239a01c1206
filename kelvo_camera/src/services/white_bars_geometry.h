// Where the selfie light leaves the picture area clear: one ellipse centred
// on the area, sized so that the lit part grows with the level while the
// preview stays visible.
#pragma once

#include <QRectF>
#include <QSizeF>

namespace kelvo {

class WhiteBarsGeometry {
 public:
  // The clear ellipse for an area, the fitted preview's size and a level
  // (0..1): from the ellipse through the preview's corners at level 0 down
  // to half the area at level 1; half the area whatever the level when the
  // preview is small.
  static QRectF hole(QSizeF area, QSizeF preview, double level);
  // The part of `ellipse` (centred on the area's centre) inside the area.
  static double shownArea(QSizeF area, QSizeF ellipse);
};

}  // namespace kelvo
