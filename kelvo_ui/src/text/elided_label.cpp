/*
 * Keeps the whole text in full_ and gives QLabel only the part that fits. The cut is always made
 * from full_, again on each new text, size or font, so widening the label brings the words back.
 */
#include "elided_label.h"

#include <QEvent>

namespace kelvo {

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // Ignoring the width hint keeps the shown text from influencing the width it is cut to.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  elide();
}

void ElidedLabel::setFullText(const QString& text) {
  full_ = text;
  elide();
}

QSize ElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) elide();
}

void ElidedLabel::elide() {
  const QMargins m = contentsMargins();
  const int room = width() - m.left() - m.right();
  // Without any room the full text is set uncut.
  setText(room > 0 ? fontMetrics().elidedText(full_, Qt::ElideRight, room) : full_);
}

}  // namespace kelvo
