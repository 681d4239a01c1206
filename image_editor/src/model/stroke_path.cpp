/*
 * Turns a stroke's points into a path and the pen to draw it with. buildStroke prefers the builder
 * registered for the stroke's mode and otherwise uses smoothStrokePath.
 */
#include "model/stroke_path.h"

namespace kelvo {

QPen StrokeStyle::pen() const {
  QPen pen(colour, width);
  pen.setCapStyle(cap);
  pen.setJoinStyle(join);
  return pen;
}

QPainterPath smoothStrokePath(const StrokeLayer& stroke, double scale) {
  QPainterPath path;
  std::vector<QPointF> run;
  const auto flush = [&] {
    if (run.empty()) return;
    path.moveTo(run.front());
    if (run.size() == 1) {
      path.lineTo(run.front());  // a dot: the round cap draws it
    } else if (run.size() == 2) {
      path.lineTo(run.back());
    } else {
      // Inner points act as control points and the curves meet halfway between them, which avoids
      // corners. For A, B, C, D the path bends at B to the middle of BC, at C to the middle of CD,
      // then runs straight to D.
      for (size_t i = 1; i + 1 < run.size(); ++i) path.quadTo(run[i], (run[i] + run[i + 1]) / 2);
      path.lineTo(run.back());
    }
    run.clear();
  };
  for (const auto& point : stroke.points) {
    if (!point) {
      flush();
      continue;
    }
    run.push_back(*point * scale);
  }
  flush();
  return path;
}

BuiltStroke buildStroke(const StrokeLayer& stroke, const StrokePathBuilders& builders, double scale) {
  BuiltStroke built;
  built.style.colour = stroke.paint.colour;
  built.style.width = stroke.paint.width * scale;
  const auto found = builders.find(stroke.mode);
  // An entry holding an empty function counts as no builder, since calling it would throw.
  if (found != builders.end() && found->second) {
    built.path = found->second(stroke, built.style, scale);
  } else {
    built.path = smoothStrokePath(stroke, scale);
  }
  return built;
}

}  // namespace kelvo
