/*
 * Draws the shutter from two inputs: the mode, which picks colour and label, and shape_, which an
 * animation moves between 0 and 1 when recording starts or stops. Each animation step stores
 * shape_ and asks for a repaint.
 */
#include "ui/shutter.h"

#include <QPainter>
#include <QVariantAnimation>

namespace kelvo {

Shutter::Shutter(QWidget* parent) : QAbstractButton(parent), morph_(new QVariantAnimation(this)) {
  setFixedSize(76, 76);
  morph_->setDuration(150);
  connect(morph_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shape_ = value.toDouble();
    update();
  });
  setCursor(Qt::PointingHandCursor);
  // Sets the first label; recording is unchanged, so no animation starts.
  setMode(false, false);
}

void Shutter::setMode(bool video, bool recording) {
  video_ = video;
  if (recording != recording_) {
    recording_ = recording;
    // Stopped first, because start() does nothing on a running animation. Starting from the
    // current shape_ avoids a jump when recording flips halfway through.
    morph_->stop();
    morph_->setStartValue(shape_);
    morph_->setEndValue(recording ? 1.0 : 0.0);
    morph_->start();
  }
  const QString label = !video ? QStringLiteral("Take photo")
                               : (recording ? QStringLiteral("Stop recording") : QStringLiteral("Start recording"));
  setToolTip(label);
  setAccessibleName(label);
  update();
}

void Shutter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.4);
  const QRectF box(QPointF(0, 0), QSizeF(76, 76));
  painter.setPen(QPen(Qt::white, 4));
  painter.setBrush(Qt::NoBrush);
  // Half of the 4 wide pen falls outside the ellipse, so the inset of 2 keeps the ring within the
  // widget.
  painter.drawEllipse(box.adjusted(2, 2, -2, -2));
  painter.setPen(Qt::NoPen);
  painter.setBrush(video_ ? QColor(0xFFE53935) : QColor(Qt::white));
  const QPointF centre = box.center();
  // From a 58 circle to a 30 square with corners of 6.
  const double side = 58 + (30 - 58) * shape_;
  // At 0 the radius is half the side, which gives a circle; at 0.5 the side is 44 and the radius
  // 17.5.
  const double radius = 29 + (6 - 29) * shape_;
  painter.drawRoundedRect(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), radius, radius);
}

}  // namespace kelvo
