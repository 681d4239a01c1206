// Colour and shape helpers shared by the face painters.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace kelvo::facepaint {

inline QColor argb(QRgb value) { return QColor::fromRgba(value); }

// A solid stroke; unless told otherwise with flat (butt) ends and mitre
// joins.
inline QPen stroke(QRgb colour, double width, Qt::PenCapStyle cap = Qt::FlatCap, Qt::PenJoinStyle join = Qt::MiterJoin) {
  return QPen(argb(colour), width, Qt::SolidLine, cap, join);
}

// `colour` with its alpha replaced by `alpha` (0..1).
inline QColor at(QRgb colour, double alpha) {
  QColor c = QColor::fromRgba(colour);
  c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
  return c;
}
inline QColor at(QColor colour, double alpha) { return at(colour.rgba(), alpha); }

inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kWhite70 = 0xB3FFFFFF;

inline QPainterPath circle(QPointF centre, double radius) {
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

}  // namespace kelvo::facepaint
