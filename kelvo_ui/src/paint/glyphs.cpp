#include "paint/glyphs.h"

#include "text_style.h"

#include <QPixmap>
#include <QPainter>

namespace kelvo {

QIcon glyphIcon(const QString& glyph, const QColor& colour, int size) {
  QIcon icon;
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

}  // namespace kelvo
