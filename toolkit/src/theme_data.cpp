/*
 * Blends two themes by rebuilding from their blended scheme with the target's themer; without one,
 * the target applies at once.
 */
#include "theme_data.h"

namespace kelvo {

ThemeData ThemeData::lerp(const ThemeData& a, const ThemeData& b, double t) {
  if (t >= 1.0 || b.themer == nullptr) return b;
  if (t <= 0.0) return a;
  return b.themer(ColorScheme::lerp(a.scheme, b.scheme, t));
}

}  // namespace kelvo
