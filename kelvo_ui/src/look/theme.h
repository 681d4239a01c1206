// The application's two themes, made from the seed colour 0xFF3D5AFE with
// the tonal-spot scheme, and the settings of every component family:
//
//   ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
#pragma once

#include "theme_data.h"

namespace kelvo {

// An outline field border: the same radius on all four corners and the
// standard side (its colour and width come from the field's state).
struct FieldBorder {
  double radius = 16;
  BorderSide side{QColor(Qt::black), 1};
};

class AppTheme {
 public:
  static constexpr QRgb kSeed = 0xFF3D5AFE;

  static const ThemeData& light();
  static const ThemeData& dark();

  // The input-field theme of a scheme.
  static FieldTheme fieldTheme(const ColorScheme& scheme);
  static FieldBorder fieldBorder(double radius = 16);

  // The theme of a scheme: the component settings applied to it. Also the
  // step function of a change between the two themes.
  static ThemeData themed(const ColorScheme& scheme);

 private:
  static ThemeData build(Brightness brightness);
};

}  // namespace kelvo
