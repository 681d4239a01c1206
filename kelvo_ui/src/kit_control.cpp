/*
 * Provides widget bases that repaint when the theme changes, and helpers for label styling and
 * rounded shapes. TapArea ties its enabled state to its callback: setOnTap stores the callback and
 * enables the button, a click runs it, and paintEvent shows ink while the button is held down.
 */
#include "kit_control.h"

#include "kit_paint.h"
#include "theme_controller.h"

#include "text_style.h"

#include <QLabel>
#include <QPainter>

namespace kelvo {

KitControl::KitControl(QWidget* parent) : QWidget(parent) {
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

TapArea::TapArea(QWidget* parent) : QAbstractButton(parent) {
  // Stays disabled until setOnTap supplies a callback.
  setEnabled(false);
  setFocusPolicy(Qt::TabFocus);
  // The handler reads onTap_ at click time, so setOnTap can replace the callback without
  // reconnecting.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void TapArea::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  // Tests the member, because the parameter has been moved from. An empty function disables the
  // area again.
  setEnabled(static_cast<bool>(onTap_));
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TapArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInk(painter);
}

void TapArea::paintInk(QPainter& painter) const {
  if (!isEnabled() || !isDown()) return;
  const QRectF box = rect();
  const QPainterPath shape = inkShape_ ? inkShape_(box) : roundedShape(box, 0);
  // Without a shape function the ink fills the plain rectangle, as the radius is 0.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, withAlpha(themeOf(this).scheme.onSurface, 0.10));
  painter.restore();
}

namespace {
void colourText(QWidget* label, const QColor& colour) {
  // Inside a button a label would otherwise draw in the button-text role.
  label->setForegroundRole(QPalette::WindowText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}
}  // namespace

void styleLabel(QWidget* label, const TextStyle& style, const QColor& colour) {
  label->setFont(style.font());
  colourText(label, colour);
}

void styleGlyph(QWidget* label, int size, const QColor& colour) {
  label->setFont(iconFont(size));
  colourText(label, colour);
}

QPainterPath roundedShape(const QRectF& box, double radius) {
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  return path;
}

// Half the height as radius makes the ends semicircles: a box 40 high gets radius 20.
QPainterPath pillShape(const QRectF& box) { return roundedShape(box, box.height() / 2); }

}  // namespace kelvo
