#include "ui/shutter.h"

#include <QPainter>

namespace kelvo {

Shutter::Shutter(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(76, 76);
  setCursor(Qt::PointingHandCursor);
  setMode(false, false);
}

void Shutter::setMode(bool video, bool recording) {
  video_ = video;
  recording_ = recording;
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
  painter.drawEllipse(box.adjusted(2, 2, -2, -2));
  painter.setPen(Qt::NoPen);
  painter.setBrush(video_ ? QColor(0xFFE53935) : QColor(Qt::white));
  const QPointF centre = box.center();
  if (recording_) {
    painter.drawRoundedRect(QRectF(centre.x() - 15, centre.y() - 15, 30, 30), 6, 6);
  } else {
    painter.drawEllipse(centre, 29, 29);
  }
}

}  // namespace kelvo
