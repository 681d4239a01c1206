/*
 * Paints the frame at an opacity that a ticker raises step by step; without fadeIn no ticker is
 * made.
 */
#include "ui/selection_frame.h"

#include "theme_controller.h"
#include "ticker.h"

#include <QPainter>

#include <algorithm>

namespace kelvo {

SelectionFrame::SelectionFrame(bool fadeIn, QWidget* parent) : QWidget(parent), opacity_(fadeIn ? 0 : 1) {
  setObjectName(QStringLiteral("SelectionFrame"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (!fadeIn) return;
  ticker_ = Ticker::create(this);
  connect(ticker_, &Ticker::tick, this, [this] {
    elapsedMs_ += kStepMs;
    // Each tick adds 15 of 120 ms, so the eighth reaches 1 and stops the ticker.
    opacity_ = std::min(1.0, double(elapsedMs_) / kFadeMs);
    if (opacity_ >= 1) ticker_->stop();
    update();
  });
  ticker_->start(kStepMs);
}

void SelectionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity_);
  const QColor primary = themeOf(this).scheme.primary;
  QColor fill = primary;
  fill.setAlphaF(0.25f);
  // The inset is half the pen's width of 3, which keeps the whole border inside the widget.
  const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  painter.setPen(QPen(primary, 3));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 8, 8);
}

}  // namespace kelvo
