// The hold loupe's pure rules: where its two lenses and its pill go for a
// touch point, which words the pill says over a text field, and the rule
// that ends a hold by scrolling.
#pragma once

#include <QPointF>
#include <QString>

#include <optional>

namespace kelvo {

struct LoupeSizes {
  static constexpr double kDiameter = 230;
  static constexpr double kMagnification = 1.5;
  static constexpr double kGap = 70;
  static constexpr double kStep = 18;  // a larger step before the lenses open ends the hold
};

// The left edge of both lenses in a window `width` wide.
double lensLeft(double focusX, double width);
// The tops of the upper and the lower lens.
inline double upperLensTop(double focusY) { return focusY - LoupeSizes::kGap - LoupeSizes::kDiameter; }
inline double lowerLensTop(double focusY) { return focusY + LoupeSizes::kGap; }
// The pill's top: 40 above the upper lens when that is on the window, else
// 8 below the lower lens.
double pillTop(double focusY);

// What the focused text field under the lenses allows.
struct FieldUnderLoupe {
  int selectionStart = -1;
  int selectionEnd = -1;
  bool readOnly = false;
};
// The pill's words, or nothing (no pill).
std::optional<QString> loupeHint(const std::optional<FieldUnderLoupe>& field, bool canPaste);

// A window's height in logical pixels from its physical height and ratio;
// the viewport's length when that is not above 0.
double loupeScrollHeight(double physicalHeight, double pixelRatio, double viewportLength);

}  // namespace kelvo
