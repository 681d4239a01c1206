/*
 * Paints the seconds left before a recording and turns a mouse press into a call of the cancel
 * callback. It runs no timer: the number changes only through setSeconds, and a press leaves it as
 * it is, so ending the count is up to the callback.
 */
#include "ui/countdown_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {

namespace {
const QString kHint = QStringLiteral("Tap to stop the countdown");
}

CountdownOverlay::CountdownOverlay(QWidget* parent) : QWidget(parent) {
  setAccessibleDescription(kHint);
  setCursor(Qt::PointingHandCursor);
}

void CountdownOverlay::setSeconds(int seconds) {
  seconds_ = seconds;
  setAccessibleName(QStringLiteral("Recording starts in %1").arg(seconds));
  update();
}

void CountdownOverlay::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (onCancel_) onCancel_();
}

void CountdownOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  const QRectF circle(centre.x() - 80, centre.y() - 80, 160, 160);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 0x99));
  painter.drawEllipse(circle);

  QFont figure = font();
  figure.setPixelSize(120);
  figure.setBold(true);
  painter.setFont(figure);
  const QString number = QString::number(seconds_);
  // The dark copy, 2 right and 3 down, goes first so that the white number covers it; the white
  // pen then stays set for the hint.
  painter.setPen(QColor(0, 0, 0, 0xB3));
  painter.drawText(circle.translated(2, 3), Qt::AlignCenter, number);
  painter.setPen(Qt::white);
  painter.drawText(circle, Qt::AlignCenter, number);

  QFont small = font();
  painter.setFont(small);
  const QFontMetricsF metrics(small);
  const double width = metrics.horizontalAdvance(kHint) + 32;
  // Text 200 wide and 16 high gives a pill of 232 by 32.
  const QRectF pill(centre.x() - width / 2, circle.bottom() + 12, width, metrics.height() + 16);
  QPainterPath path;
  path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  painter.fillPath(path, QColor(0, 0, 0, 0x99));
  painter.drawText(pill, Qt::AlignCenter, kHint);
}

}  // namespace kelvo
