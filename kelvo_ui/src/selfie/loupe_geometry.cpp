/*
 * Places the lenses and pill and picks the pill's words by plain arithmetic on the arguments, with
 * no stored state.
 */
#include "loupe_geometry.h"

#include <algorithm>

namespace kelvo {

double lensLeft(double focusX, double width) {
  const double d = LoupeSizes::kDiameter;
  // A 200 wide window gives -15, centring the overhang; std::clamp below needs an upper bound that
  // is not negative.
  if (width < d) return (width - d) / 2;
  return std::clamp(focusX - d / 2, 0.0, width - d);
}

double pillTop(double focusY) {
  // At focusY 340 the pill sits at 0; at 300 this gives -40, so it moves below, to 608.
  const double above = upperLensTop(focusY) - 40;
  if (above >= 0) return above;
  return lowerLensTop(focusY) + LoupeSizes::kDiameter + 8;
}

std::optional<QString> loupeHint(const std::optional<FieldUnderLoupe>& field, bool canPaste) {
  if (!field.has_value()) return std::nullopt;
  const bool bothSet = field->selectionStart >= 0 && field->selectionEnd >= 0;
  const bool selection = bothSet && field->selectionStart != field->selectionEnd;
  const bool paste = !field->readOnly && canPaste;
  if (selection) return paste ? QStringLiteral("Release to copy/paste") : QStringLiteral("Release to copy");
  if (paste && bothSet) return QStringLiteral("Release to paste");
  return std::nullopt;
}

double loupeScrollHeight(double physicalHeight, double pixelRatio, double viewportLength) {
  const double height = pixelRatio > 0 ? physicalHeight / pixelRatio : 0;
  return height > 0 ? height : viewportLength;
}

}  // namespace kelvo
