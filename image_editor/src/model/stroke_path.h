// How a stroke becomes a painted path. Each paint mode may bring its own
// path builder (the highlighter's comes from the caller); without one a
// stroke is a smooth line with round ends.
#pragma once

#include "model/editor_layer.h"

#include <QPen>

#include <functional>
#include <map>

namespace kelvo {

// What a builder may change of a stroke's paint.
struct StrokeStyle {
  QColor colour;
  double width = 1;
  Qt::PenCapStyle cap = Qt::RoundCap;
  Qt::PenJoinStyle join = Qt::RoundJoin;
  QPen pen() const;
};

// Given the stroke, the paint editor's paint (editable) and the scale at
// which its coordinates are wanted, answers the stroke's path.
using StrokePathBuilder = std::function<QPainterPath(const StrokeLayer& stroke, StrokeStyle& style, double scale)>;
using StrokePathBuilders = std::map<PaintMode, StrokePathBuilder>;

// The default path: straight through two points, smooth through more.
QPainterPath smoothStrokePath(const StrokeLayer& stroke, double scale);

struct BuiltStroke {
  QPainterPath path;
  StrokeStyle style;
};
BuiltStroke buildStroke(const StrokeLayer& stroke, const StrokePathBuilders& builders, double scale = 1.0);

}  // namespace kelvo
