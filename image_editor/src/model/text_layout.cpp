/*
 * Measures and paints a text layer centred on the origin. Font, letter rectangle and padding all
 * derive from the picture's size and the layer's font scale, and painting uses the same
 * measurements as textBox, so the drawn box and the reported one match.
 */
#include "model/text_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {
namespace {

// Falls back to centring when no horizontal flag is set; vertical flags of the layer are ignored.
int alignmentFlags(const TextLayer& text) {
  const Qt::Alignment horizontal = text.alignment & Qt::AlignHorizontal_Mask;
  return int(horizontal ? horizontal : Qt::AlignHCenter) | Qt::AlignVCenter;
}

QRectF lettersRect(const TextLayer& text, QSize pictureSize) {
  const QFontMetricsF metrics(textLayerFont(text, pictureSize));
  // A blank stands in for empty text so the box still has a line's height.
  const QString shown = text.text.isEmpty() ? QStringLiteral(" ") : text.text;
  // The huge layout area keeps lines from being limited by width; afterwards the result is moved
  // onto the origin.
  QRectF rect = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), alignmentFlags(text), shown);
  rect.moveCenter(QPointF(0, 0));
  return rect;
}

double padding(const TextLayer& text, QSize pictureSize) {
  return textBaseSize(pictureSize) * text.fontScale * 0.3;
}

}  // namespace

QFont textLayerFont(const TextLayer& text, QSize pictureSize) {
  QFont font(QStringLiteral("Roboto"));
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(QFont::DemiBold);
  // QFont does not accept a pixel size of zero or less, which a tiny scale could round to.
  font.setPixelSize(std::max(1, qRound(textBaseSize(pictureSize) * text.fontScale)));
  return font;
}

QRectF textBox(const TextLayer& text, QSize pictureSize) {
  const double pad = padding(text, pictureSize);
  return lettersRect(text, pictureSize).adjusted(-pad, -pad, pad, pad);
}

void paintTextLayer(QPainter& painter, const TextLayer& text, QSize pictureSize) {
  const QRectF letters = lettersRect(text, pictureSize);
  if (text.backgroundMode == TextBackgroundMode::backgroundAndColour && text.backgroundColour.alpha() > 0) {
    const QRectF box = textBox(text, pictureSize);
    // Rounding the corners by the padding ties their shape to the text size.
    const double radius = padding(text, pictureSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(text.backgroundColour);
    painter.drawRoundedRect(box, radius, radius);
  }
  painter.setFont(textLayerFont(text, pictureSize));
  painter.setPen(text.textColour);
  painter.setBrush(Qt::NoBrush);
  painter.drawText(letters, alignmentFlags(text), text.text);
}

}  // namespace kelvo
