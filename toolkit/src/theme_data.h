// A whole theme: the colour scheme, the type scale and the settings of every
// component family the kit draws. The kit's style and its own controls read
// the current theme (ThemeController) when they paint.
#pragma once

#include "color_scheme.h"
#include "text_style.h"

#include <QColor>
#include <QMarginsF>

#include <functional>

namespace kelvo {

// The side (outline) of an input field in its current states.
struct FieldStates {
  bool disabled = false;
  bool error = false;
  bool focused = false;
};

struct BorderSide {
  QColor color;
  double width = 1;
};

struct FieldTheme {
  QColor fill;                  // the filled background
  double radius = 16;           // corner radius of the outline border
  std::function<BorderSide(const FieldStates&)> side;  // indicator side by state
  QColor floatingLabel;         // a label above the text
  QColor hint;                  // placeholder text
  QMarginsF contentInsets{16, 12, 16, 12};
};

struct AppBarTheme {
  QColor background;
  double elevation = 0;
  bool centerTitle = false;
  TextStyle title;
};

struct ButtonTheme {
  double minHeight = 40;
  bool fullWidth = false;  // take the whole available width
  bool pill = true;        // stadium shape
  QColor side;             // invalid: no side
  double elevation = 0;
  TextStyle text;
};

struct SearchBarTheme {
  double elevation = 0;
  QColor background;
  BorderSide side;
  double radius = 24;
  QMarginsF padding{12, 0, 12, 0};
  double height = 44;
};

struct PopupMenuTheme {
  QColor color;
  double radius = 16;
  double elevation = 6;
};

struct BottomSheetTheme {
  QColor background;
  double topRadius = 24;
  bool dragHandle = false;
};

struct TooltipTheme {
  QMarginsF padding{16, 8, 16, 8};
  double horizontalMargin = 16;  // kept free between the bubble and the window's sides
  double verticalOffset = 56;    // from the control's centre to the bubble
  bool preferBelow = false;      // above the control when it fits
  QColor background;
  double radius = 16;
  QColor shadowColor;
  double shadowBlur = 8;
  TextStyle text;
  int waitMilliseconds = 300;  // the pointer's rest before it shows
};

struct ScrollbarTheme {
  bool thumbVisible = true;
  bool trackVisible = true;
  double thickness = 4;
  double radius = 2;
  QColor thumb;
  QColor track;
  QColor trackBorder;
  double crossAxisMargin = 0;
  double mainAxisMargin = 2;
  bool interactive = true;
};

struct ThemeData {
  ColorScheme scheme;
  TextTheme text;
  QColor pageBackground;
  AppBarTheme appBar;
  FieldTheme field;
  double dialogRadius = 28;
  SearchBarTheme searchBar;
  ButtonTheme filledButton, outlinedButton, textButton, elevatedButton;
  double switchCheckGlyph = 16;  // glyph in the thumb while on; 0: none
  double checkboxRadius = 2;
  BorderSide chipSide;
  PopupMenuTheme popupMenu;
  BottomSheetTheme bottomSheet;
  bool segmentedPill = true;
  QMarginsF listTilePadding{16, 0, 24, 0};
  double snackBarRadius = 4;
  bool snackBarFloating = false;
  TooltipTheme tooltip;
  ScrollbarTheme scrollbar;

  // The function that made this theme from its scheme; a change between
  // two themes rebuilds each step with it from the blended scheme.
  ThemeData (*themer)(const ColorScheme&) = nullptr;

  bool isDark() const { return scheme.isDark(); }

  // `a` moved towards `b` by t (0..1).
  static ThemeData lerp(const ThemeData& a, const ThemeData& b, double t);
};

}  // namespace kelvo
