/*
 * Paints a checkable button as a pill switch and leaves clicks, keys and the checked state to
 * QAbstractButton. Each paint derives everything from the checked, pressed, enabled and focus
 * states and the current theme, so nothing is cached between paints.
 */
#include "switch_button.h"

#include "text_style.h"
#include "theme_controller.h"

#include <QPainter>

namespace kelvo {

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Colours are read afresh in paintEvent(), so a theme change needs no more than a repaint.
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void Switch::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  const ColorScheme& s = theme.scheme;
  const bool on = isChecked();
  const bool enabled = isEnabled();
  auto faded = [](QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
  };
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The track keeps its size and is centred: in a 60 x 40 widget it starts at (4, 4).
  const QRectF track = QRectF(0, 0, 52, 32).translated((width() - 52) / 2.0, (height() - 32) / 2.0);
  const double radius = track.height() / 2;
  if (on) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? s.primary : faded(s.onSurface, 0.12));
  } else {
    painter.setPen(QPen(enabled ? s.outline : faded(s.onSurface, 0.12), 2));
    painter.setBrush(enabled ? s.surfaceContainerHighest : faded(s.surfaceContainerHighest, 0.12));
  }
  // A pen 2 wide straddles its path, so insetting by 1 keeps the outline inside the track.
  painter.drawRoundedRect(on ? track : track.adjusted(1, 1, -1, -1), radius, radius);

  // The thumb: 24 across while on (or pressed), 16 while off.
  const double diameter = on || isDown() ? 24 : 16;
  // The centre lies one radius from the end: with the track at 0, x is 52 - 16 = 36 while on and
  // 16 while off.
  const double cx = on ? track.right() - radius : track.left() + radius;
  const QRectF thumb(cx - diameter / 2, track.center().y() - diameter / 2, diameter, diameter);
  painter.setPen(Qt::NoPen);
  if (on) painter.setBrush(enabled ? s.onPrimary : s.surface);
  else painter.setBrush(enabled ? s.outline : faded(s.onSurface, 0.38));
  painter.drawEllipse(thumb);
  if (on && theme.switchCheckGlyph > 0) {
    painter.setPen(enabled ? s.onPrimaryContainer : faded(s.onSurface, 0.38));
    painter.setFont(iconFont(static_cast<int>(theme.switchCheckGlyph)));
    // The word is a ligature name that the icon font draws as a glyph.
    painter.drawText(thumb, Qt::AlignCenter, QStringLiteral("check"));
  }
  if (hasFocus()) {
    painter.setPen(QPen(s.secondary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
  }
}

}  // namespace kelvo
