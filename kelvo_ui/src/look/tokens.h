// The kit's shared tokens: four text styles, the ink and fill tints of any
// colour against the current surface, and the soft three-colour gradient.
// Each follows the brightness of the current theme.
#pragma once

#include "text_style.h"

#include <QColor>
#include <QLinearGradient>

class QWidget;

namespace kelvo {

class KelvoText {
 public:
  static TextStyle body(const QWidget* context = nullptr);       // medium body
  static TextStyle title(const QWidget* context = nullptr);      // medium title at 700
  static TextStyle label(const QWidget* context = nullptr);      // large label at 600
  static TextStyle captionOf(const QWidget* context = nullptr);  // small body in on-surface-variant
};

class KelvoTint {
 public:
  // The colour moved towards on-surface by 0.15 (light theme); unchanged in
  // the dark theme.
  static QColor inkOn(const QWidget* context, const QColor& colour);
  // The colour at alpha 0.16 (light) or 0.28 (dark) over the surface: an
  // opaque tint of the surface.
  static QColor fillOn(const QWidget* context, const QColor& colour);
};

class KelvoColors {
 public:
  // Top-left to bottom-right through 0xFF9585F2, 0xFFD67FE6 (at 0.55) and
  // 0xFFEDBB86, each colour at `alpha`. In the bounding box of what it fills.
  static QLinearGradient soft(double alpha);
};

}  // namespace kelvo
