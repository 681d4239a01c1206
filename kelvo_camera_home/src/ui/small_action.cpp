#include "ui/small_action.h"

#include "kit_paint.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QPainter>

namespace kelvo {

SmallAction::SmallAction(QString icon, QString label, std::function<void()> onTap, bool destructive, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), label_(std::move(label)), destructive_(destructive) {
  setObjectName(QStringLiteral("SmallAction"));
  setAccessibleName(label_);
  setCursor(Qt::PointingHandCursor);
  setEnabled(static_cast<bool>(onTap));
  if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  setFont(themeOf(this).text.labelLarge.font());
}

QSize SmallAction::sizeHint() const {
  return QSize(12 + 18 + 6 + fontMetrics().horizontalAdvance(label_) + 14, 36);
}

void SmallAction::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = themeOf(this).scheme;
  const QColor fill = destructive_ ? scheme.errorContainer : scheme.surfaceContainerHigh;
  QColor ink = destructive_ ? scheme.onErrorContainer : scheme.onSurface;
  if (!isEnabled()) ink.setAlphaF(0.38);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  if (isDown() || underMouse()) {
    painter.setBrush(withAlpha(ink, isDown() ? 0.12 : 0.08));
    painter.drawRoundedRect(QRectF(rect()), 18, 18);
  }
  drawGlyph(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), icon_, 18, ink);
  painter.setPen(ink);
  painter.drawText(QRectF(36, 0, width() - 36 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

}  // namespace kelvo
