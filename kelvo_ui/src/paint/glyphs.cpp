/*
 * Draws a glyph of the icon font into pixmaps and hands them to buttons and labels. The two
 * setters pass followColour() a function that redraws the glyph in the colour it is given, so a
 * new colour means a new picture.
 */
#include "paint/glyphs.h"

#include "text_style.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>
#include <QPainter>

namespace kelvo {

QIcon glyphIcon(const QString& glyph, const QColor& colour, int size) {
  QIcon icon;
  // One picture for each pixel density: size 24 gives 24 and 48 pixels a side. With the ratio set
  // on the pixmap before painting, the drawing code below uses the same logical coordinates for
  // both.
  for (qreal ratio : {1.0, 2.0}) {
    QPixmap picture(QSize(size, size) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour);
    painter.setFont(iconFont(size));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    painter.end();
    icon.addPixmap(picture);
  }
  return icon;
}

void setGlyphIcon(QAbstractButton* button, const QString& glyph, const ThemeColour& colour, int size) {
  if (button == nullptr) return;
  followColour(button, QStringLiteral("button icon"), colour,
               [button, glyph, size](const QColor& c) { button->setIcon(glyphIcon(glyph, c, size)); });
}

void setGlyphPixmap(QLabel* label, const QString& glyph, const ThemeColour& colour, int size) {
  if (label == nullptr) return;
  followColour(label, QStringLiteral("glyph picture"), colour, [label, glyph, size](const QColor& c) {
    label->setPixmap(glyphIcon(glyph, c, size).pixmap(size, size));
  });
}

}  // namespace kelvo
