/*
 * Draws a button with a symbol over a short label, and lays such buttons out in a row. The label
 * lives in the base class as the button's text and the symbol in glyph_; setLook changes both and
 * asks for a repaint. sizeHint and paintEvent use the same offsets and must be changed together.
 */
#include "ui/tool_tile.h"

#include "text/text_lines.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kelvo {
namespace {

constexpr int kMinHeight = 64;
constexpr int kGlyph = 22;

}  // namespace

ToolTile::ToolTile(QString glyph, QString label, QWidget* parent) : QAbstractButton(parent), glyph_(std::move(glyph)) {
  setText(label);
  setAccessibleName(label);
  setFont(themeOf(this).text.labelMedium.font());
  setCursor(Qt::PointingHandCursor);
  // With the width hint ignored, a long label cannot widen its tile, and the equal stretch in
  // toolRow decides the widths.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ToolTile::setLook(QString glyph, QString label) {
  if (glyph == glyph_ && label == text()) return;
  glyph_ = std::move(glyph);
  setText(label);
  setAccessibleName(label);
  update();
}

QSize ToolTile::sizeHint() const {
  const QFontMetricsF metrics(font());
  // Room for two lines is kept even for a one-line label. A line height of 16 gives 42 + 32 = 74;
  // a height of 10 gives 62, raised to 64.
  return QSize(96, std::max(kMinHeight, int(8 + kGlyph + 4 + 2 * metrics.height() + 8)));
}

QSize ToolTile::minimumSizeHint() const { return QSize(48, sizeHint().height()); }

void ToolTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& scheme = themeOf(this).scheme;
  QColor ink = isEnabled() ? scheme.primary : scheme.onSurface;
  if (!isEnabled()) ink.setAlphaF(0.38f);
  QColor side = isEnabled() ? scheme.outline : scheme.onSurface;
  if (!isEnabled()) side.setAlphaF(0.12f);
  painter.setPen(QPen(side, 1));
  painter.setBrush(isDown() ? QColor(ink.red(), ink.green(), ink.blue(), 30) : QColor(Qt::transparent));
  // The half-pixel inset puts the outline of width 1 on whole pixels and inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painter.setPen(ink);
  painter.setFont(iconFont(kGlyph));
  painter.drawText(QRectF(0, 8, width(), kGlyph), Qt::AlignCenter, glyph_);
  painter.setFont(font());
  const QFontMetricsF metrics(font());
  // The label starts at 34, just under the symbol.
  double y = 8 + kGlyph + 4;
  for (const QString& line : linesWithin(text(), font(), width() - 8, 2)) {
    painter.drawText(QRectF(4, y, width() - 8, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, line);
    y += metrics.height();
  }
}

QHBoxLayout* toolRow(const std::vector<ToolTile*>& tiles) {
  // The layout has no parent yet; the caller must set it on a widget or add it to another layout.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (ToolTile* tile : tiles) row->addWidget(tile, 1);
  return row;
}

}  // namespace kelvo
