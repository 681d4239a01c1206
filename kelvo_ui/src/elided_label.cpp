/*
 * Keeps the complete text in full_ and shows as much of it as fits on one line, cut afresh with an
 * ellipsis when the text, size or font changes.
 */
#include "elided_label.h"

#include <QEvent>

namespace kelvo {

ElidedTextLabel::ElidedTextLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // Lets a layout make the label narrower than its text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  elide();
}

void ElidedTextLabel::setFullText(const QString& text) {
  full_ = text;
  elide();
}

QSize ElidedTextLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void ElidedTextLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedTextLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) elide();
}

void ElidedTextLabel::elide() {
  const QMargins m = contentsMargins();
  const int room = width() - m.left() - m.right();
  // Without any room yet, the full text is set uncut.
  setText(room > 0 ? fontMetrics().elidedText(full_, Qt::ElideRight, room) : full_);
}

}  // namespace kelvo
