/*
 * Three hand-painted buttons that share one pattern: the constructor stores the glyph and sets the
 * font or size, sizeHint reserves room, and paintEvent draws the shape, then the glyph in the icon
 * font, then the label if there is one. The numbers in sizeHint and paintEvent belong together and
 * need changing together.
 */
#include "ui/on_dark_button.h"

#include "text_style.h"

#include <QFontMetrics>
#include <QPainter>

namespace kelvo {

OnDarkButton::OnDarkButton(QString glyph, QString label, QWidget* parent)
    : QAbstractButton(parent), glyph_(std::move(glyph)) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  QFont font = TextStyle{.size = 14, .weight = 500}.font();
  setFont(font);
}

QSize OnDarkButton::sizeHint() const {
  // An 18-pixel glyph, a gap of 8 and 40 for the two sides: a label 60 pixels wide asks for 126 by
  // 40.
  return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 18 + 8 + 40, 40);
}

void OnDarkButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool on = isEnabled();
  QColor ink(Qt::white), border(Qt::white);
  ink.setAlphaF(on ? 1.0f : 0.38f);
  border.setAlphaF(on ? 0.7f : 0.24f);
  QPen pen(border, 1.5);
  painter.setPen(pen);
  painter.setBrush(isDown() ? QColor(255, 255, 255, 30) : QColor(Qt::transparent));
  // A stroke lies half on each side of its path, so half of the 1.5-pixel pen is taken off to keep
  // the border inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
  // Centres glyph and label as one group: at 126 wide with a 60-pixel label it starts at 20, and
  // the label at 46.
  const double left = (width() - (18 + 8 + textWidth)) / 2.0;
  // Text is drawn with the pen, so the border's colour has to be replaced first.
  painter.setPen(ink);
  painter.setFont(iconFont(18));
  painter.drawText(QRectF(left, 0, 18, height()), Qt::AlignCenter, glyph_);
  painter.setFont(font());
  painter.drawText(QRectF(left + 26, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, this->text());
}

RoundGlyphButton::RoundGlyphButton(QString glyph, int size, QWidget* parent)
    : QAbstractButton(parent), glyph_(std::move(glyph)), size_(size) {
  setCursor(Qt::PointingHandCursor);
  setFixedSize(size, size);
}

void RoundGlyphButton::setGlyph(QString glyph) {
  // The crop page sets the glyph on each player notification; an equal one costs no repaint.
  if (glyph == glyph_) return;
  glyph_ = std::move(glyph);
  update();
}

void RoundGlyphButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isDown() ? QColor(220, 220, 220) : QColor(Qt::white));
  painter.drawEllipse(QRectF(rect()));
  painter.setPen(QColor(0x1C, 0x1B, 0x1F));
  // Scales the glyph with the disc in whole numbers: 32 gives 20.
  painter.setFont(iconFont(size_ * 5 / 8));
  painter.drawText(rect(), Qt::AlignCenter, glyph_);
}

FilledPill::FilledPill(QString glyph, QString label, QColor fill, QWidget* parent)
    : QAbstractButton(parent), glyph_(std::move(glyph)), fill_(std::move(fill)) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setFont(TextStyle{.size = 14, .weight = 700}.font());
}

QSize FilledPill::sizeHint() const { return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 18 + 8 + 32, 36); }

void FilledPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isDown() ? fill_.darker(115) : fill_);
  painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
  // At 88 wide with a 30-pixel label the group starts at 17 and the label at 41.
  const double left = (width() - (18 + 6 + textWidth)) / 2.0;
  painter.setPen(Qt::white);
  painter.setFont(iconFont(18));
  painter.drawText(QRectF(left, 0, 18, height()), Qt::AlignCenter, glyph_);
  painter.setFont(font());
  painter.drawText(QRectF(left + 24, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace kelvo
