/*
 * Paints a disc in theme colours with the glyph on top, picking the colours afresh at each paint
 * from the button's enabled and pressed state.
 */
#include "ui/filled_icon_button.h"

#include "paint/painting.h"
#include "theme_controller.h"

#include <QPainter>

namespace kelvo {

void FilledIconButton::paintEvent(QPaintEvent*) {
  const ColorScheme& scheme = themeOf(this).scheme;
  QColor fill = scheme.primary, glyphColour = scheme.onPrimary;
  // Disabled is tested first, so its grey wins over the pressed shade.
  if (!isEnabled()) {
    fill = withAlpha(scheme.onSurface, 0.12);
    glyphColour = withAlpha(scheme.onSurface, 0.38);
  } else if (isDown()) {
    fill = fill.darker(115);
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(QRectF(rect()));
  drawGlyph(painter, QRectF(rect()), glyph(), width() * 0.6, glyphColour);
}

}  // namespace kelvo
