#include "ui/size_tag.h"

#include "services/camera_browse.h"
#include "services/media_facts.h"

#include <QPainter>

namespace kelvo {

void SizeTag::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(0xE0707070));
  painter.drawRoundedRect(QRectF(rect()), 2, 2);
  painter.setPen(Qt::white);
  painter.setFont(font());
  painter.drawText(contentsRect(), Qt::AlignCenter, text());
}

SizeTag::SizeTag(const CameraEntry& entry, QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("SizeTag"));
  const std::optional<std::int64_t> size = MediaFacts::instance().fileSize(entry.item().path());
  if (!size) {
    hide();
    return;
  }
  setText(formatBytes(*size));
  QFont small = font();
  small.setPixelSize(12);
  setFont(small);
  setContentsMargins(4, 1, 4, 1);
  setAutoFillBackground(false);
  adjustSize();
}

}  // namespace kelvo
