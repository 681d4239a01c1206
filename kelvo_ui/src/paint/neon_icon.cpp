/*
 * Paints two icon controls: a glyph filled with a brush, and a glyph in a tinted circle whose
 * colour changes gradually. The first keeps its finished image between paints; the second draws
 * afresh each time from the colour the animation has reached.
 */
#include "neon_icon.h"

#include "look/tokens.h"
#include "paint/painting.h"
#include "text_style.h"

#include <QPainter>

#include <cmath>

namespace kelvo {

NeonIcon::NeonIcon(QString icon, double size, QWidget* parent) : KitControl(parent), icon_(std::move(icon)), size_(size) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
}

QSize NeonIcon::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return QSize(side, side);
}

QImage NeonIcon::render(const QString& icon, double size, double ratio) {
  // Device pixels, rounded up: size 24 at ratio 1.5 gives 36. At least 1, since a QPainter cannot
  // open on an empty image.
  const int side = std::max(1, static_cast<int>(std::ceil(size * ratio)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  drawGlyph(p, QRectF(0, 0, side, side), icon, size * ratio, Qt::white);
  // SourceIn keeps the brush only where the glyph has alpha, so the white is just a mask and its
  // smooth edges survive.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(QRectF(0, 0, side, side), KelvoColors::soft(1.0));
  p.end();
  image.setDevicePixelRatio(ratio);
  return image;
}

void NeonIcon::paintEvent(QPaintEvent*) {
  const double ratio = devicePixelRatioF();
  // Drawn again only when the pixel ratio differs, as after a move to another screen.
  if (cache_.isNull() || cache_.devicePixelRatio() != ratio) cache_ = render(icon_, size_, ratio);
  QPainter painter(this);
  painter.drawImage(QPointF((width() - size_) / 2, (height() - size_) / 2), cache_);
}

KelvoIconCircle::KelvoIconCircle(QString icon, QColor colour, double size, QWidget* parent)
    : KitControl(parent), icon_(std::move(icon)), shown_(colour), target_(colour), size_(size) {
  setFixedSize(sizeHint());
  animation_.setDuration(200);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shown_ = value.value<QColor>();
    update();
  });
}

QSize KelvoIconCircle::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return QSize(side, side);
}

void KelvoIconCircle::setColour(const QColor& colour) {
  // Compared with the target and not the shown colour, so repeating a request midway does not
  // restart the animation. A different colour starts from the one now shown, which avoids a jump.
  if (colour == target_) return;
  animation_.stop();
  animation_.setStartValue(shown_);
  animation_.setEndValue(colour);
  target_ = colour;
  animation_.start();
}

void KelvoIconCircle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle((width() - size_) / 2, (height() - size_) / 2, size_, size_);
  const QColor ink = KelvoTint::inkOn(this, shown_);
  painter.setBrush(KelvoTint::fillOn(this, shown_));
  painter.setPen(QPen(withAlpha(ink, 0.7), 1.5));
  // Inset by half the 1.5 pen, so the ring stays inside the circle: at size 40 the ellipse is 38.5
  // across and its outer edge reaches 40.
  painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
  drawGlyph(painter, circle, icon_, 0.52 * size_, ink);
}

}  // namespace kelvo
