/*
 * Turns the kit's text styles into QFonts and fills the type scale. The with...() methods return
 * changed copies and leave the original as it was.
 */
#include "text_style.h"

namespace kelvo {

const QStringList& kitFontFamilies() {
  static const QStringList families = {QStringLiteral("Roboto"), QStringLiteral("Noto Sans"),
                                       QStringLiteral("Noto Sans Symbols"), QStringLiteral("Noto Sans Symbols2"),
                                       QStringLiteral("Noto Color Emoji")};
  return families;
}

QFont iconFont(int pixelSize) {
  QFont f(QStringLiteral("Material Icons"));
  // QFont accepts only pixel sizes above zero, hence the floor of 1.
  f.setPixelSize(qMax(1, pixelSize));
  return f;
}

// The line height and colour are not part of the result, as a QFont holds neither; code that draws
// the text has to apply them itself.
QFont TextStyle::font() const {
  QFont f;
  f.setFamilies(kitFontFamilies());
  // Sizes are rounded to whole pixels: 14.6 becomes 15, and 0.3 would round to 0 but is raised to
  // 1.
  f.setPixelSize(qMax(1, qRound(size)));
  // The number is passed on unmapped, so `weight` must be on QFont::Weight's own scale.
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

TextStyle TextStyle::withWeight(int w) const {
  TextStyle s = *this;
  s.weight = w;
  return s;
}

TextStyle TextStyle::withColor(const QColor& c) const {
  TextStyle s = *this;
  s.color = c;
  return s;
}

TextTheme TextTheme::typography2021(const QColor& color) {
  // The arguments follow the member order of TextStyle, which the brace initialisation relies on:
  // displayLarge is size 57, weight 400, spacing -0.25 and line height 64.
  auto style = [&color](double size, int weight, double spacing, double height) {
    return TextStyle{size, weight, spacing, height, color};
  };
  TextTheme t;
  t.displayLarge = style(57, 400, -0.25, 64);
  t.displayMedium = style(45, 400, 0, 52);
  t.displaySmall = style(36, 400, 0, 44);
  t.headlineLarge = style(32, 400, 0, 40);
  t.headlineMedium = style(28, 400, 0, 36);
  t.headlineSmall = style(24, 400, 0, 32);
  t.titleLarge = style(22, 400, 0, 28);
  t.titleMedium = style(16, 500, 0.15, 24);
  t.titleSmall = style(14, 500, 0.1, 20);
  t.bodyLarge = style(16, 400, 0.5, 24);
  t.bodyMedium = style(14, 400, 0.25, 20);
  t.bodySmall = style(12, 400, 0.4, 16);
  t.labelLarge = style(14, 500, 0.1, 20);
  t.labelMedium = style(12, 500, 0.5, 16);
  t.labelSmall = style(11, 500, 0.5, 16);
  return t;
}

}  // namespace kelvo
