/*
 * Two buttons paint themselves from scratch with QPainter instead of the platform style. The text
 * given to the constructor is stored in QAbstractButton and read back for measuring and painting,
 * so a later setText() reaches both. In the tool button a swatch or a picture takes the place of
 * the glyph, and both sizeHint() and paintEvent() choose the form from the same members, so a new
 * form has to be added to both.
 */
#include "ui/editor_buttons.h"

#include <QPainter>

namespace kelvo {
namespace {

QFont iconFont(int pixels) {
  QFont font(QStringLiteral("Material Icons"));
  font.setPixelSize(pixels);
  return font;
}

QFont labelFont(int pixels) {
  QFont font(QStringLiteral("Roboto"));
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

EditorToolButton::EditorToolButton(const QString& glyph, const QString& label, const QString& key, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
  setText(label);
  setToolTip(label);
  setObjectName(key);
  setCursor(Qt::PointingHandCursor);
}

// This asks for a repaint but not for a new layout. A swatch changes the size hint, so set it
// before the button goes into a layout.
void EditorToolButton::setSwatch(const QColor& colour) {
  swatch_ = colour;
  update();
}

void EditorToolButton::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

QSize EditorToolButton::sizeHint() const {
  if (!picture_.isNull()) return QSize(72, 88);
  if (swatch_.isValid()) return QSize(36, 36);
  // The label's width plus 12 counts once it passes 64: a 40 pixel label still gives 64, a 70
  // pixel one gives 82.
  return QSize(std::max(64, QFontMetrics(labelFont(10)).horizontalAdvance(text()) + 12), 56);
}

void EditorToolButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  const QColor ink = isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 90);
  if (isDown()) p.fillRect(r, QColor(255, 255, 255, 30));
  if (swatch_.isValid()) {
    const QRectF dot = r.adjusted(6, 6, -6, -6);
    p.setPen(QPen(isChecked() ? QColor(Qt::white) : QColor(255, 255, 255, 80), isChecked() ? 3 : 1));
    p.setBrush(swatch_);
    p.drawEllipse(dot);
    return;
  }
  // In a button 88 high the label runs from 70 to 86, clear of the picture, which ends at 64.
  const QRectF labelRect(r.left(), r.bottom() - 18, r.width(), 16);
  if (!picture_.isNull()) {
    const QRectF box(r.center().x() - 30, r.top() + 4, 60, 60);
    p.drawImage(box, picture_);
    if (isChecked()) {
      // A pen is centred on its path, so insetting by half of its 3 pixels keeps the mark within
      // the picture.
      p.setPen(QPen(Qt::white, 3));
      p.drawRect(box.adjusted(1.5, 1.5, -1.5, -1.5));
    }
  } else {
    if (isCheckable() && isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 40));
      p.drawRoundedRect(r.adjusted(4, 2, -4, -2), 10, 10);
    }
    p.setFont(iconFont(22));
    p.setPen(ink);
    p.drawText(QRectF(r.left(), r.top() + 4, r.width(), 26), Qt::AlignCenter, glyph_);
  }
  p.setFont(labelFont(10));
  p.setPen(ink);
  p.drawText(labelRect, Qt::AlignCenter, text());
}

EditorBarButton::EditorBarButton(const QString& glyph, const QString& text, const QString& key, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
  setText(text);
  setToolTip(text);
  setObjectName(key);
  setCursor(Qt::PointingHandCursor);
}

QSize EditorBarButton::sizeHint() const {
  // With a glyph the text is not drawn and serves as the tooltip alone, so its width does not
  // count.
  if (!glyph_.isEmpty()) return QSize(48, 48);
  return QSize(QFontMetrics(labelFont(15)).horizontalAdvance(text()) + 28, 48);
}

void EditorBarButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 80);
  if (isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
  }
  p.setPen(ink);
  if (!glyph_.isEmpty()) {
    p.setFont(iconFont(24));
    p.drawText(rect(), Qt::AlignCenter, glyph_);
  } else {
    QFont font = labelFont(15);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
}

}  // namespace kelvo
