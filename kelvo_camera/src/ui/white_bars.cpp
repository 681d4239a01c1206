/*
 * Fills the widget with one colour except for an elliptical hole. The hole is worked out from the
 * widget's size, the preview size and the level, and kept in hole_ for painting.
 */
#include "ui/white_bars.h"

#include "services/white_bars_geometry.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvo {

WhiteBars::WhiteBars(QWidget* parent) : QWidget(parent) {
  // Presses go through to what lies below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void WhiteBars::setInputs(QSizeF preview, double level, QColor colour) {
  preview_ = preview;
  level_ = level;
  if (colour != colour_) {
    colour_ = colour;
    update();
  }
  refresh();
}

QRectF WhiteBars::hole() const { return hole_; }

void WhiteBars::resizeEvent(QResizeEvent*) { refresh(); }

void WhiteBars::refresh() {
  const QRectF hole = WhiteBarsGeometry::hole(QSizeF(size()), preview_, level_);
  // An unchanged hole needs no repaint, so setInputs asks for one itself when only the colour
  // differs.
  if (hole == hole_) return;
  hole_ = hole;
  update();
}

void WhiteBars::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(rect());
  QPainterPath path;
  // The ellipse lies inside the rectangle, so its area is counted twice and stays unpainted.
  path.setFillRule(Qt::OddEvenFill);
  path.addRect(QRectF(rect()));
  path.addEllipse(hole_);
  painter.fillPath(path, colour_);
}

}  // namespace kelvo
