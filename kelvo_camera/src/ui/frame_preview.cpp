/*
 * Draws a sample of a translucent colour over a checkerboard, so that its opacity shows in how far
 * the squares come through. paintEvent sets the rounded clip first, which keeps the squares, the
 * colour and the text inside the bar.
 */
#include "ui/frame_preview.h"

#include "controls/colour_swatch.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvo {

void paintChecker(QPainter& painter, const QRect& area) {
  constexpr int kSquare = 8;
  painter.fillRect(area, Qt::white);
  const QColor grey(0xFF9E9E9E);
  // A width of 20 gets columns at 0, 8 and 16; the last one passes the edge by 4 unless the
  // painter clips.
  for (int row = 0; row * kSquare < area.height(); ++row) {
    for (int column = 0; column * kSquare < area.width(); ++column) {
      if ((row + column) % 2 == 1) {
        painter.fillRect(QRect(area.left() + column * kSquare, area.top() + row * kSquare, kSquare, kSquare), grey);
      }
    }
  }
}

FramePreview::FramePreview(QColor colour, double opacity, QWidget* parent)
    : QWidget(parent), colour_(colour), opacity_(opacity) {
  setFixedHeight(48);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Frame preview"));
}

QColor FramePreview::textOn(const QColor& colour) {
  // A colour that wants a black check mark counts as light.
  return KelvoColourSwatch::checkOn(colour) == QColor(Qt::black) ? QColor(0xFF3B2416) : QColor(Qt::white);
}

void FramePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 12, 12);
  painter.setClipPath(clip);
  paintChecker(painter, rect());
  QColor over = colour_;
  // Opacity multiplies the colour's own alpha: 0.5 at opacity 0.5 paints at 0.25.
  over.setAlphaF(float(over.alphaF() * opacity_));
  painter.fillRect(rect(), over);
  QFont font = this->font();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(textOn(colour_));
  painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Frame preview"));
}

}  // namespace kelvo
