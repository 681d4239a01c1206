/*
 * Lays the file size over a picture as a small label that is drawn once into a pixmap. setEntry
 * ties text and drawing together: it empties rendered_ when the text changes, and the next paint
 * fills it again.
 */
#include "ui/size_tag.h"

#include "services/camera_browse.h"
#include "services/media_facts.h"

#include "paint/painting.h"

#include <QPainter>

namespace kelvo {

void SizeTag::paintEvent(QPaintEvent*) {
  // Drawn once per size (the text is laid out only then); a repaint copies it.
  QPainter painter(this);
  drawCached(painter, this, rendered_, [this](QPainter& render) {
    render.setPen(Qt::NoPen);
    render.setBrush(QColor::fromRgba(0xE0707070));
    render.drawRoundedRect(QRectF(rect()), 2, 2);
    render.setPen(Qt::white);
    render.setFont(font());
    render.drawText(contentsRect(), Qt::AlignCenter, text());
  });
}

SizeTag::SizeTag(const CameraEntry& entry, QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("SizeTag"));
  QFont small = font();
  small.setPixelSize(12);
  setFont(small);
  setContentsMargins(4, 1, 4, 1);
  setAutoFillBackground(false);
  setEntry(entry);
}

void SizeTag::setEntry(const CameraEntry& entry) {
  const std::optional<std::int64_t> size = MediaFacts::instance().fileSize(entry.item().path());
  if (!size) {
    hide();
    // Remembers that the tag hid itself, so that only then a later readable size calls show(); a
    // tag hidden from outside stays hidden.
    noSize_ = true;
    return;
  }
  const QString text = formatBytes(*size);
  // Two sizes with the same text, such as 10189 and 10240 bytes, keep the drawing.
  if (text != this->text()) {
    setText(text);
    rendered_ = QPixmap();
    adjustSize();
  }
  if (noSize_) {
    noSize_ = false;
    show();
  }
}

}  // namespace kelvo
