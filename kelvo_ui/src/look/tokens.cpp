/*
 * Computes colours and text styles from the theme that themeOf() gives for a widget, looked up
 * afresh on each call, so a result kept by a caller does not follow a later theme change. The
 * tints blend a given colour with the scheme's surface or on-surface colour; the gradient depends
 * on its alpha alone.
 */
#include "look/tokens.h"

#include "theme_controller.h"

#include <cmath>

namespace kelvo {

namespace {

QColor lerp(const QColor& a, const QColor& b, double t) {
  auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

// Source-over of `top` at `alpha` on an opaque `bottom`.
QColor over(const QColor& top, double alpha, const QColor& bottom) {
  // The two weights add up to 255, so blending a colour with itself gives it back unchanged. Alpha
  // 0.16 becomes 41: a channel of 255 over 0 gives 41. The alphas of `top` and `bottom` themselves
  // are ignored.
  const int a = static_cast<int>(std::lround(alpha * 255));
  auto mix = [a](int t, int b) { return (t * a + b * (255 - a)) / 255; };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

}  // namespace

TextStyle KelvoText::body(const QWidget* context) { return themeOf(context).text.bodyMedium; }

TextStyle KelvoText::title(const QWidget* context) { return themeOf(context).text.titleMedium.withWeight(700); }

TextStyle KelvoText::label(const QWidget* context) { return themeOf(context).text.labelLarge.withWeight(600); }

TextStyle KelvoText::captionOf(const QWidget* context) {
  const ThemeData& theme = themeOf(context);
  return theme.text.bodySmall.withColor(theme.scheme.onSurfaceVariant);
}

QColor KelvoTint::inkOn(const QWidget* context, const QColor& colour) {
  const ThemeData& theme = themeOf(context);
  if (theme.isDark()) return colour;
  return lerp(colour, theme.scheme.onSurface, 0.15);
}

QColor KelvoTint::fillOn(const QWidget* context, const QColor& colour) {
  const ThemeData& theme = themeOf(context);
  return over(colour, theme.isDark() ? 0.28 : 0.16, theme.scheme.surface);
}

QLinearGradient KelvoColors::soft(double alpha) {
  QLinearGradient gradient(0, 0, 1, 1);
  // The 0 to 1 coordinates are fractions of the filled shape's box, so one gradient fits any size.
  gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
  auto at = [alpha](QRgb rgb) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
  };
  gradient.setColorAt(0, at(0xFF9585F2));
  gradient.setColorAt(0.55, at(0xFFD67FE6));
  gradient.setColorAt(1, at(0xFFEDBB86));
  return gradient;
}

}  // namespace kelvo
