// A seeded tonal colour scheme: every colour role of the theme, generated
// from one seed colour and a brightness by the tonal-spot scheme at normal
// contrast (tonal palettes in the HCT colour space, tones chosen per role
// and adjusted until each role keeps its contrast against its background).
#pragma once

#include <QColor>
#include <QRgb>

namespace kelvo {

enum class Brightness { Light, Dark };

struct ColorScheme {
  Brightness brightness = Brightness::Light;

  QColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor background, onBackground;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor surfaceDim, surfaceBright;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor inverseSurface, onInverseSurface;
  QColor outline, outlineVariant;
  QColor shadow, scrim, surfaceTint;

  bool isDark() const { return brightness == Brightness::Dark; }

  // The tonal-spot scheme of `seed` (its alpha is ignored).
  static ColorScheme fromSeed(QRgb seed, Brightness brightness);

  // Every role moved from `a` towards `b` by t (0..1), channel by channel;
  // the brightness is b's. The theme's change between light and dark.
  static ColorScheme lerp(const ColorScheme& a, const ColorScheme& b, double t);
};

}  // namespace kelvo
