/*
 * Draws a spinning arc whose length swells and shrinks. Showing the widget starts turn_ and hiding
 * it stops it, so a hidden ring asks for no repaints; in between, each tick stores phase_ for
 * paintEvent() to draw from.
 */
#include "controls/busy_dot.h"

#include <QPainter>

#include <cmath>

namespace kelvo {

KelvoBusyDot::KelvoBusyDot(double size, ThemeColour colour, QWidget* parent)
    : KitControl(parent), size_(size), colour_(std::move(colour)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
  turn_.setStartValue(0.0);
  turn_.setEndValue(1.0);
  turn_.setDuration(1400);
  turn_.setLoopCount(-1);
  connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    phase_ = v.toDouble();
    update();
  });
}

QSize KelvoBusyDot::sizeHint() const {
  const int side = std::max(1, static_cast<int>(std::ceil(size_)));
  return QSize(side, side);
}

void KelvoBusyDot::showEvent(QShowEvent* event) {
  turn_.start();
  KitControl::showEvent(event);
}

void KelvoBusyDot::hideEvent(QHideEvent* event) {
  turn_.stop();
  KitControl::hideEvent(event);
}

void KelvoBusyDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour_.now(), 2, Qt::SolidLine, Qt::RoundCap));
  // Inset by half the pen width to keep the stroke inside the box.
  const QRectF box = QRectF(0, 0, size_, size_).adjusted(1, 1, -1, -1);
  // A sweep that grows and shrinks while the whole ring turns.
  const double sweep = 40 + 230 * (0.5 - 0.5 * std::cos(phase_ * 2 * M_PI));
  // Qt counts arcs in sixteenths of a degree, negative being clockwise. One cycle moves the start
  // by two whole turns while the sweep goes 40, 270, 40 degrees, so phase 1 looks like phase 0.
  const int start = static_cast<int>(-phase_ * 720 * 16);
  p.drawArc(box, start, static_cast<int>(-sweep * 16));
}

}  // namespace kelvo
