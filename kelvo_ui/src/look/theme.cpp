/*
 * Derives a complete ThemeData from one ColorScheme, so the light and dark themes differ only in
 * the scheme they start from. The path runs from the seed and a brightness through build() to
 * themed(), which fills in each component family and takes the input fields from fieldTheme().
 * Colours come from roles of the scheme, apart from the tooltip's shadow and the transparent track
 * border, while sizes and radii are the same in both themes.
 */
#include "theme.h"

namespace kelvo {

namespace {

// Replaces the colour's own alpha instead of multiplying it, so a colour that is already
// translucent ends at exactly `alpha`.
QColor faded(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

}  // namespace

const ThemeData& AppTheme::light() {
  // Built on the first call and kept until the program ends, so callers may hold the reference;
  // later calls do no work.
  static const ThemeData theme = build(Brightness::Light);
  return theme;
}

const ThemeData& AppTheme::dark() {
  static const ThemeData theme = build(Brightness::Dark);
  return theme;
}

ThemeData AppTheme::build(Brightness brightness) { return themed(ColorScheme::fromSeed(kSeed, brightness)); }

FieldBorder AppTheme::fieldBorder(double radius) {
  FieldBorder border;
  border.radius = radius;
  return border;
}

// The side function captures the scheme by value, because it is called long after the `scheme`
// reference may have gone.
FieldTheme AppTheme::fieldTheme(const ColorScheme& scheme) {
  FieldTheme field;
  field.fill = scheme.surfaceContainerLow;
  field.radius = fieldBorder().radius;
  // Decided in this order: disabled, error, focused, otherwise.
  field.side = [scheme](const FieldStates& states) -> BorderSide {
    if (states.disabled) return {faded(scheme.outlineVariant, 0.5), 1};
    // Focus changes only the width of an error border, 1.0 to 1.6; the error colour stays.
    if (states.error) return {scheme.error, states.focused ? 1.6 : 1.0};
    if (states.focused) return {scheme.primary, 1.6};
    return {scheme.outlineVariant, 1};
  };
  field.floatingLabel = scheme.primary;
  field.hint = faded(scheme.onSurfaceVariant, 0.7);
  field.contentInsets = QMarginsF(16, 12, 16, 12);
  return field;
}

ThemeData AppTheme::themed(const ColorScheme& scheme) {
  ThemeData t;
  t.scheme = scheme;
  // Must come before the component settings: the app bar, button and tooltip styles below are
  // copied from t.text, not linked to it.
  t.text = TextTheme::typography2021(scheme.onSurface);
  t.pageBackground = scheme.surface;
  // Lets a holder of the theme run the same settings on another scheme, so themed() has to depend
  // on its argument alone.
  t.themer = &AppTheme::themed;

  t.appBar.background = scheme.surface;
  t.appBar.elevation = 0;
  t.appBar.centerTitle = false;
  t.appBar.title = t.text.titleLarge.withColor(scheme.onSurface).withWeight(600);

  t.field = fieldTheme(scheme);
  t.dialogRadius = 24;

  t.searchBar.elevation = 0;
  t.searchBar.background = scheme.surfaceContainerLow;
  t.searchBar.side = {scheme.outlineVariant, 1};
  t.searchBar.radius = 24;
  t.searchBar.padding = QMarginsF(12, 0, 12, 0);
  t.searchBar.height = 44;

  t.filledButton.minHeight = 52;
  t.filledButton.fullWidth = true;
  t.filledButton.pill = true;
  t.filledButton.text = t.text.titleMedium.withWeight(600);

  t.outlinedButton.minHeight = 52;
  t.outlinedButton.fullWidth = true;
  t.outlinedButton.pill = true;
  t.outlinedButton.side = scheme.outlineVariant;
  t.outlinedButton.text = t.text.labelLarge;

  t.textButton.minHeight = 40;
  t.textButton.pill = true;
  t.textButton.text = t.text.labelLarge;

  t.elevatedButton.minHeight = 40;
  t.elevatedButton.elevation = 0;
  t.elevatedButton.text = t.text.labelLarge;

  t.switchCheckGlyph = 16;
  t.checkboxRadius = 6;
  t.chipSide = {scheme.outlineVariant, 1};

  t.popupMenu.color = scheme.surfaceContainerLow;
  t.popupMenu.radius = 16;
  t.popupMenu.elevation = 6;

  t.bottomSheet.background = scheme.surfaceContainerLow;
  t.bottomSheet.topRadius = 24;
  t.bottomSheet.dragHandle = false;

  t.segmentedPill = true;
  t.listTilePadding = QMarginsF(4, 0, 4, 0);
  t.snackBarRadius = 16;
  t.snackBarFloating = true;

  t.tooltip.padding = QMarginsF(16, 8, 16, 8);
  t.tooltip.horizontalMargin = 16;
  t.tooltip.verticalOffset = 56;
  t.tooltip.preferBelow = false;
  t.tooltip.background = scheme.inverseSurface;
  t.tooltip.radius = 16;
  // fromRgba keeps the alpha byte, 0x40 or about a quarter; QColor's plain QRgb constructor would
  // make this opaque black.
  t.tooltip.shadowColor = QColor::fromRgba(0x40000000);
  t.tooltip.shadowBlur = 8;
  t.tooltip.text = t.text.titleMedium.withColor(scheme.onInverseSurface).withWeight(700);
  t.tooltip.waitMilliseconds = 300;

  t.scrollbar.thumbVisible = true;
  t.scrollbar.trackVisible = true;
  t.scrollbar.thickness = 4;
  t.scrollbar.radius = 2;
  t.scrollbar.thumb = faded(scheme.onSurface, 0.45);
  t.scrollbar.track = faded(scheme.onSurface, 0.06);
  t.scrollbar.trackBorder = Qt::transparent;
  t.scrollbar.crossAxisMargin = 0;
  t.scrollbar.mainAxisMargin = 2;
  t.scrollbar.interactive = true;
  return t;
}

}  // namespace kelvo
