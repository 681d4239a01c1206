// Text styles and the 2021 type scale, in logical pixels. The kit names its
// font families explicitly, with a colour emoji font last, so emoji draw in
// colour wherever text is drawn.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

namespace kelvo {

// The kit's font families, in fallback order.
const QStringList& kitFontFamilies();

// The icon font at a pixel size; its ligatures draw glyphs by name
// ("photo_camera", "arrow_back").
QFont iconFont(int pixelSize);

struct TextStyle {
  double size = 14;          // font size, logical pixels
  int weight = 400;          // 100..900
  double letterSpacing = 0;  // logical pixels
  double lineHeight = 20;    // logical pixels
  QColor color;

  QFont font() const;  // the kit's families at this size, weight and spacing
  TextStyle withWeight(int w) const;
  TextStyle withColor(const QColor& c) const;
};

// The 2021 type scale: display, headline, title, body and label, each large,
// medium and small.
struct TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;

  // Every style of the scale in `color`.
  static TextTheme typography2021(const QColor& color);
};

}  // namespace kelvo
