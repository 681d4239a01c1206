// The geometry of the selfie frame, worked out from the screen's metrics:
// which camera cut-out the ring goes round (or where the drawn lens sits),
// the band on the cut-out's edge, the black top bar, the frame's insets and
// the content's narrowed safe area. Pure functions, no widgets.
#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

// A display feature the platform reports (a desktop reports none).
struct DisplayFeature {
  enum class Kind { Fold, Hinge, Cutout };
  Kind kind = Kind::Cutout;
  QRectF bounds;
};

// What the frame needs of the screen: its size, the padding hidden by
// system bars and cut-outs, the same without the keyboard's reduction, the
// part covered by an on-screen keyboard, the display features and whether
// the platform asks to disable animations.
struct ScreenMetrics {
  QSizeF size;
  QMarginsF padding;
  QMarginsF viewPadding;
  QMarginsF viewInsets;
  std::vector<DisplayFeature> features;
  bool disableAnimations = false;
};

enum class FrameEdge { Top, Left, Right };

struct SelfiePlan {
  QPointF centre;
  double radius = 7;
  bool found = false;
  FrameEdge edge = FrameEdge::Top;
  double ringRadius = 22.4;
  double band = 56;
  double topBar = 0;
  QMarginsF insets;
  std::optional<QString> fontFamily;

  // The size of the two words.
  double wordSize() const;
  // The ring's square: side 2.6 x ringRadius centred on the centre.
  QRectF ringSquare() const;

  bool operator==(const SelfiePlan&) const = default;
};

SelfiePlan selfiePlan(const ScreenMetrics& metrics, std::optional<QString> fontFamily = std::nullopt);

// The content's metrics inside the lit frame.
ScreenMetrics roomFor(const ScreenMetrics& metrics, const SelfiePlan& plan);

// The ring's flicker level (0.05 to 1) at a clock value t in [0, 1).
double selfieFlash(double t);
// The glass's radius: 0.8 x radius for a real cut-out, else radius.
inline double selfieGlass(bool found, double radius) { return found ? 0.8 * radius : radius; }

// The horizontal centres of "Kelvo" and "Norra" for words of these widths,
// and whether each is painted on a canvas `width` wide.
struct SelfieWords {
  double kelvoCentre;
  double norraCentre;
  double kelvoLeft;
  double norraLeft;
  bool kelvoShown;
  bool norraShown;
};
SelfieWords selfieWords(const SelfiePlan& plan, double kelvoWidth, double norraWidth, double canvasWidth);

}  // namespace kelvo
