/*
 * Paints a fixed-size square button whose glyph and hover or press layer share one colour. Most
 * setters store a value and repaint, while the button size resizes the widget. paintEvent reads
 * the theme afresh each time, so a theme change needs no more than the repaint connected in the
 * constructor. Hover is kept in a flag by the enter and leave events; press, focus and enabled
 * state are asked of Qt while painting.
 */
#include "icon_button.h"

#include "text_style.h"
#include "theme_controller.h"

#include <QPainter>

namespace kelvo {

IconButton::IconButton(const QString& glyph, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void IconButton::setGlyph(const QString& glyph) {
  glyph_ = glyph;
  update();
}

void IconButton::setForeground(const QColor& colour) {
  foreground_ = colour;
  update();
}

void IconButton::setGlyphSize(int pixels) {
  glyphSize_ = pixels;
  update();
}

void IconButton::setButtonSize(int pixels) {
  buttonSize_ = pixels;
  // The fixed size set earlier still binds the widget, so a new hint alone would not resize it.
  setFixedSize(sizeHint());
}

QSize IconButton::sizeHint() const { return QSize(buttonSize_, buttonSize_); }

void IconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  // Disabled, a button fades its own colour (white on a black page) or the
  // theme's text colour: the faded text alone is dark in the light theme.
  QColor colour = foreground_.isValid() ? foreground_ : theme.scheme.onSurfaceVariant;
  if (!isEnabled()) {
    colour = foreground_.isValid() ? foreground_ : theme.scheme.onSurface;
    // Scales the colour's own alpha: a foreground at 0.5 fades to 0.19.
    colour.setAlphaF(colour.alphaF() * 0.38f);
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  double layer = 0;
  // Press wins over hover, and keyboard focus shares hover's layer.
  if (isEnabled() && isDown()) layer = 0.10;
  else if (isEnabled() && (hovered_ || hasFocus())) layer = 0.08;
  if (layer > 0) {
    QColor fill = colour;
    fill.setAlphaF(static_cast<float>(layer));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  painter.setPen(colour);
  painter.setFont(iconFont(glyphSize_));
  painter.drawText(rect(), Qt::AlignCenter, glyph_);
}

}  // namespace kelvo
