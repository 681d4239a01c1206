/*
 * Draws icon-font glyphs in three forms: as a QIcon, inside a tinted circle, and filled with a
 * gradient. The two widgets have a fixed square size and let mouse events through to what lies
 * beneath, so they can sit inside a button.
 */
#include "kit_glyphs.h"

#include "kelvo_tokens.h"
#include "text_style.h"

#include <QImage>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {

QIcon glyphIcon(const QString& glyph, const QColor& colour, int size) {
  QIcon icon;
  for (qreal ratio : {1.0, 2.0}) {
    QPixmap picture(QSize(size, size) * ratio);
    // Set before painting so that drawing stays in logical units: for size 24 at ratio 2 the
    // pixmap has 48 pixels a side, yet the text rectangle remains 24.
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

GlyphCircle::GlyphCircle(QString glyph, QColor colour, int size, QWidget* parent)
    : QWidget(parent), glyph_(std::move(glyph)), colour_(std::move(colour)), size_(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphCircle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = KelvoTint::inkOn(this, colour_);
  QColor rim = ink;
  rim.setAlphaF(0.7F);
  // Insets by half the 1.5 pen width, so the rim is not cut off at the widget's edge.
  const QRectF circle = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  painter.setPen(QPen(rim, 1.5));
  painter.setBrush(KelvoTint::fillOn(this, colour_));
  painter.drawEllipse(circle);
  if (glyph_.isEmpty()) return;
  painter.setPen(ink);
  painter.setFont(iconFont(static_cast<int>(size_ * 0.52)));
  painter.drawText(rect(), Qt::AlignCenter, glyph_);
}

GradientGlyph::GradientGlyph(QString glyph, int size, QWidget* parent)
    : QWidget(parent), glyph_(std::move(glyph)), size_(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GradientGlyph::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  // The glyph is composed off screen because SourceIn also replaces the pixels already there; used
  // directly on the widget it would wipe the background around the glyph.
  QImage mask(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  mask.setDevicePixelRatio(ratio);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    p.setFont(iconFont(size_));
    p.drawText(QRect(QPoint(0, 0), size()), Qt::AlignCenter, glyph_);
    // From here the fill takes the alpha of the white glyph, so the gradient shows only inside its
    // strokes, with smooth edges kept.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QLinearGradient gradient = KelvoColors::soft(1.0);
    gradient.setStart(0, 0);
    gradient.setFinalStop(width(), height());
    gradient.setCoordinateMode(QGradient::LogicalMode);
    p.fillRect(QRect(QPoint(0, 0), size()), gradient);
  }
  QPainter painter(this);
  painter.drawImage(0, 0, mask);
}

}  // namespace kelvo
