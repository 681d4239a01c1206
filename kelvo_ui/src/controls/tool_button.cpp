/*
 * Lays out and paints a glyph above a one-line label. The sizes in sizeHint and the offsets in
 * paintEvent describe the same layout and must change together, while the colour is worked out at
 * each paint from the theme and the enabled state.
 */
#include "controls/tool_button.h"

#include "paint/painting.h"
#include "theme_controller.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {

KelvoToolButton::KelvoToolButton(QString icon, QString label, std::function<void()> onTap, QWidget* parent)
    : TapArea(parent), icon_(std::move(icon)), label_(std::move(label)) {
  setInkShape([](const QRectF& box) { return roundedShape(box, 12); });
  // Reads the member, since the parameter has already been moved from.
  setAccessibleName(label_);
  setTap(std::move(onTap));
}

void KelvoToolButton::setTap(std::function<void()> onTap) {
  setOnTap(std::move(onTap));
  update();
}

QColor KelvoToolButton::foreground() const {
  const ColorScheme& s = themeOf(this).scheme;
  if (!isEnabled()) return withAlpha(s.onSurface, 0.38);
  // A scheme may leave onSurfaceVariant unset, which shows as an invalid colour; onSurface then
  // stands in.
  return s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface;
}

QSize KelvoToolButton::sizeHint() const {
  const TextStyle style = themeOf(this).text.labelSmall;
  const double text = QFontMetricsF(style.font()).horizontalAdvance(label_);
  // Leaves 4 on each side of the label: a text 70 wide gives 78, one 30 wide gives the minimum of
  // 56.
  const double width = std::max(56.0, text + 8);
  // From the top: margin 4, glyph 24, gap 2, label line, margin 4; a line height of 16 gives 50.
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(4 + 24 + 2 + style.lineHeight + 4)));
}

void KelvoToolButton::paintEvent(QPaintEvent*) {
  const TextStyle style = themeOf(this).text.labelSmall;
  const QColor colour = foreground();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  drawGlyph(p, QRectF(0, 4, width(), 24), icon_, 24, colour);
  p.setFont(style.font());
  p.setPen(colour);
  p.drawText(QRectF(4, 4 + 24 + 2, width() - 8, style.lineHeight), Qt::AlignHCenter | Qt::AlignTop, label_);
  // Painted last so that the ink lies over the glyph and label.
  paintInk(p);
}

}  // namespace kelvo
