/*
 * Sets PlainText, because QLabel otherwise guesses whether text is rich.
 */
#include "plain_label.h"

namespace kelvo {

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace kelvo
